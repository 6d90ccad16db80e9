#pragma once
// The drop-down list of a column's filter: "(Все)" first, then every distinct filter text of
// the column ("(Пустые)" standing for the empty one) in the column's order, with the current
// filter marked. A click or Enter chooses, Escape or a click elsewhere closes. The list is a
// view over the texts, not a menu item per text, so a column with a hundred thousand texts
// opens at once; it is at most kVisibleRows rows high and scrolls beyond.

#include <QFrame>
#include <QStringList>

#include <optional>

class QListView;
class QModelIndex;
class QStringListModel;

namespace vexlo {

class FilterPopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kVisibleRows = 16;

    // `texts` are the filter texts; `current` the filter set now, none for "(Все)".
    FilterPopup(const QStringList &texts, const std::optional<QString> &current,
                QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    // The filter text of a row of the list; none for "(Все)".
    std::optional<QString> textOfRow(int row) const;
    // Opens with its top left corner at `globalPos` (moved to stay on the screen), at least
    // `minWidth` wide.
    void popup(const QPoint &globalPos, int minWidth);

signals:
    // The user chose a row: a text, or none for "(Все)".
    void chosen(const std::optional<QString> &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(const QModelIndex &index);

    QStringList m_texts;
    QListView *m_list;
    QStringListModel *m_model;
};

} // namespace vexlo

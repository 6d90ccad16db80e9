#pragma once
// The column header of a data grid: a filled triangle for the sort order of every sorted
// column (several may be), and a drop-down button with a funnel at the right edge of each
// filterable column that opens its filter list (filled while a filter is set). The caption is
// elided in the room the marks leave, never drawn under them.

#include <QHeaderView>

#include <functional>

namespace vexlo {

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget *parent = nullptr);

    // What the header asks about a logical section before drawing it: sort order (0 none,
    // 1 ascending, 2 descending), whether it filters, whether a filter is set.
    struct SectionState {
        int sortOrder = 0;
        bool filterable = false;
        bool filtered = false;
    };
    void setStateProvider(std::function<SectionState(int)> provider) {
        m_state = std::move(provider);
    }

    // The filter button's rectangle of a section, in header coordinates.
    QRect filterButtonRect(int logicalIndex) const;

signals:
    void filterButtonClicked(int logicalIndex, const QPoint &globalPos);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    // The filter button of a section drawn in `section`; empty when it has none.
    static QRect buttonRect(const QRect &section, const SectionState &state);

    std::function<SectionState(int)> m_state;
};

} // namespace vexlo

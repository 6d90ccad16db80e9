#pragma once
// "Настройка автообновления": the idle period after which an update run starts by itself,
// setting 1500 as an index into a fixed list.

#include <QDialog>

class QComboBox;

namespace vexlo {

class TDM;

class TDlgAutoUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TDlgAutoUpdate(QWidget *parent = nullptr);

    // The list texts in index order, 0 meaning no automatic updates.
    static QStringList periodTexts();

    void loadFrom(const TDM &dm);
    // Stores the chosen index into 1500 and applies it to the idle timer. Without a choice
    // (a stored index outside the list) nothing is stored. Errors of the settings store
    // (DbError) reach the caller.
    void saveTo(TDM &dm) const;

    QComboBox *periodList() const { return m_period; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QComboBox *m_period;
};

// Shows the dialog modally; on "OK" stores the period and returns true.
bool editAutoUpdate(TDM &dm, QWidget *parent);

} // namespace vexlo

#pragma once
// "Смена наименования позиции:": the user's own part number and name for a catalogue item.
// fill() shows the item's texts, the modal loop runs in EditItemNamePn, store() is the OK:
// split so that a test fills, confirms and stores without a modal loop.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vexlo {

class TDM;

class TDlgEditItem : public QDialog {
    Q_OBJECT
public:
    explicit TDlgEditItem(TDM &dm, QWidget *parent = nullptr);

    // Shows item `id` with the texts it has on screen now.
    void fill(qint64 id, const QString &pn, const QString &descr);
    // The OK of a confirmed dialog: stores the correction through the data module (which
    // announces it and sends the queue). True when a correction was stored, with `pn` and
    // `descr` set to the new texts; false when nothing differed or the database refused, which
    // is shown in a message box over the dialog's parent and leaves nothing stored.
    bool store(QString &pn, QString &descr);

    QLineEdit *pnEdit() const { return m_pn; }
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }

protected:
    // Enter in the name box presses OK; Ctrl+C there copies the selection.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDM &m_dm;
    QLineEdit *m_pn;
    QLineEdit *m_name;
    QPushButton *m_ok;
    qint64 m_id = 0;
    QString m_shownPn;
    QString m_shownDescr;
};

} // namespace vexlo

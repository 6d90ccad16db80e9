#pragma once
// "Сообщить об ошибке" on a supplier's price position: a wrong price, wrong availability or a
// position matched to the wrong catalogue item, with the user's address and a comment.
// fill() reads the position, the modal loop runs in ReportErrorPItem, submit() is the OK.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vexlo {

class TDM;
struct PositionErrorReport;

class TDlgErrorReportPItem : public QDialog {
    Q_OBJECT
public:
    explicit TDlgErrorReportPItem(TDM &dm, QWidget *parent = nullptr);

    // Shows position `positionId`: the address last entered, the position's texts and its
    // price file, an empty comment and error type 0. False when the position has no row; a
    // database error reaches the caller.
    bool fill(qint64 positionId);
    PositionErrorReport report() const;
    // The address as it is sent: the typed text without surrounding spaces.
    QString email() const;
    // The OK of a confirmed dialog, as the item report's.
    bool submit();

    QLineEdit *emailEdit() const { return m_email; }
    QLabel *pnLabel() const { return m_pnLabel; }
    QLabel *descrLabel() const { return m_descrLabel; }
    QLabel *vendcodeLabel() const { return m_vendcodeLabel; }
    QLabel *priceFileLabel() const { return m_priceFileLabel; }
    QComboBox *errorTypeBox() const { return m_type; }
    QPlainTextEdit *commentEdit() const { return m_comment; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    QLineEdit *m_email;
    QLabel *m_pnLabel;
    QLabel *m_descrLabel;
    QLabel *m_vendcodeLabel;
    QLabel *m_priceFileLabel;
    QComboBox *m_type;
    QPlainTextEdit *m_comment;
    QPushButton *m_ok;
    qint64 m_positionId = 0;
};

} // namespace vexlo

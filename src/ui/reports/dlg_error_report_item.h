#pragma once
// "Сообщить об ошибке" on a catalogue item: a wrong name, part number or vendor (a proposed
// text, 325 pixels high) or a wrong category (the category picker with an existing or a new
// category, 531 pixels high), with the user's address and a comment. fill() reads the item,
// the modal loop runs in ReportErrorItem, submit() is the OK.

#include "catalog/item_reports.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace vexlo {

class TDM;
class TFrameTreeItems;

class TDlgErrorReportItem : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTextLayoutHeight = 325;     // error types 0 to 2
    static constexpr int kCategoryLayoutHeight = 531; // error type 3

    // The picker reads the category tree through the data module's connection.
    explicit TDlgErrorReportItem(TDM &dm, QWidget *parent = nullptr);
    ~TDlgErrorReportItem() override;

    // Shows item `itemId`: the address last entered, the item's delivered texts, its category
    // selected in the picker, an empty comment and error type 0. False when the item has no
    // row (nothing to report on); a database error reaches the caller.
    bool fill(qint64 itemId);
    // The report as the controls hold it now.
    ItemErrorReport report() const;
    // The address as it is sent: the typed text without surrounding spaces.
    QString email() const;
    // The OK of a confirmed dialog: queues the report, keeps a non-empty address and starts
    // the upload of the new row. False when the database refused, which is shown in a message
    // box over the dialog's parent and leaves nothing stored.
    bool submit();

    QLineEdit *emailEdit() const { return m_email; }
    QLabel *pnLabel() const { return m_pnLabel; }
    QLabel *descrLabel() const { return m_descrLabel; }
    QLabel *vendorLabel() const { return m_vendorLabel; }
    QComboBox *errorTypeBox() const { return m_type; }
    QLabel *proposalCaption() const { return m_proposalCaption; }
    QLineEdit *proposalEdit() const { return m_proposal; }
    TFrameTreeItems *picker() const { return m_picker; }
    QRadioButton *existLeafButton() const { return m_existLeaf; }
    QRadioButton *newLeafButton() const { return m_newLeaf; }
    QLineEdit *newLeafNameEdit() const { return m_newLeafName; }
    QPlainTextEdit *commentEdit() const { return m_comment; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showErrorType(int type);

    TDM &m_dm;
    TFrameTreeItems *m_picker;
    QLineEdit *m_email;
    QLabel *m_pnLabel;
    QLabel *m_descrLabel;
    QLabel *m_vendorLabel;
    QComboBox *m_type;
    QLabel *m_proposalCaption;
    QLineEdit *m_proposal;
    QWidget *m_categoryPanel;
    QRadioButton *m_existLeaf;
    QRadioButton *m_newLeaf;
    QLineEdit *m_newLeafName;
    QPlainTextEdit *m_comment;
    QPushButton *m_ok;
    qint64 m_itemId = 0;
    ItemReportSubject m_subject;
};

} // namespace vexlo

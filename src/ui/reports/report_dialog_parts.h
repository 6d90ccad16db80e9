#pragma once
// What the two error report dialogs share: their buttons, the placing over the main window
// and the OK that queues a report and starts its upload.

#include <QString>
#include <QStringList>

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vexlo {

class TDM;

// One line of the reported texts: a caption and the value, selectable for copying; a long
// value does not widen the dialog.
QLabel *subjectLabel(QWidget *parent);
// "Ваш адрес электронной почты:" with its box `email`, made here.
QHBoxLayout *createEmailRow(QWidget *parent, QLineEdit *&email);

// "OK" (default) and "Отмена" wired to the dialog's accept() and reject(); `ok` receives OK.
QDialogButtonBox *createReportButtons(QDialog *dialog, QPushButton *&ok);
// Centres `dialog` on the window of its parent (the main window); without a parent it stays
// where the platform put it.
void centreOnParentWindow(QDialog *dialog);
// Queues the report with the address, keeps a non-empty address and starts the upload of the
// new row; a database refusal is shown over `messageParent` and stores nothing.
bool submitReport(TDM &dm, QWidget *messageParent, const QString &caption, const QString &email,
                  const QStringList &items);

} // namespace vexlo

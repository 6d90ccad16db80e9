/*
 * Builds the widgets of the report dialogs as children of the widget passed in, so Qt deletes them
 * with it, and turns a refused save into a message and a false result. The row from
 * createEmailRow() has no parent until the caller adds it to a layout.
 */
#include "report_dialog_parts.h"

#include "catalog/item_reports.h"
#include "db/db_error.h"
#include "db/tdm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace vexlo {

QLabel *subjectLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored makes the layout disregard the width the text asks for.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QHBoxLayout *createEmailRow(QWidget *parent, QLineEdit *&email) {
    email = new QLineEdit(parent);
    auto *label = new QLabel(u"Ваш адрес электронной почты:"_s, parent);
    label->setBuddy(email);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(email, 1);
    return row;
}

QDialogButtonBox *createReportButtons(QDialog *dialog, QPushButton *&ok) {
    auto *box = new QDialogButtonBox(dialog);
    ok = box->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    box->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

void centreOnParentWindow(QDialog *dialog) {
    QWidget *parent = dialog->parentWidget();
    if (!parent)
        return;
    const QRect over = parent->window()->geometry();
    // The dialog must have its final size by now: with the window's centre at (500, 400), a 300 by
    // 200 dialog goes to (350, 300).
    dialog->move(over.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// Only DbError is turned into false here; other exceptions pass through to the caller.
bool submitReport(TDM &dm, QWidget *messageParent, const QString &caption, const QString &email,
                  const QStringList &items) {
    try {
        dm.SubmitErrorReport(email, items);
        return true;
    } catch (const DbError &e) {
        QMessageBox::critical(messageParent, caption,
                              u"Не удалось сохранить сообщение об ошибке:\n"_s + e.message());
        return false;
    }
}

} // namespace vexlo

/*
 * Runs the modal dialogs for correcting an item and for reporting errors on items and positions.
 * Each function builds its dialog on the stack, fills it from the id, and acts on the input after
 * exec() returns Accepted. In the two report functions a database error while filling becomes a
 * message box and the dialog is not opened.
 */
#include "item_report_dialogs.h"

#include "dlg_edit_item.h"
#include "dlg_error_report_item.h"
#include "dlg_error_report_pitem.h"

#include "db/db_error.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Reading what a report dialog shows failed: said over the window that asked.
void showReadError(QWidget *parent, const DbError &e) {
    QMessageBox::critical(parent, u"Сообщить об ошибке"_s,
                          u"Не удалось прочитать данные:\n"_s + e.message());
}

} // namespace

bool EditItemNamePn(TDM &dm, QWidget *parent, qint64 Id, QString &Pn, QString &ItemDescr) {
    TDlgEditItem dialog(dm, parent);
    dialog.fill(Id, Pn, ItemDescr);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return dialog.store(Pn, ItemDescr);
}

void ReportErrorItem(TDM &dm, QWidget *parent, qint64 ItemId) {
    if (ItemId <= 0)
        return;
    TDlgErrorReportItem dialog(dm, parent);
    try {
        // A false from fill() ends the request without a message, while a DbError is told to the
        // user first.
        if (!dialog.fill(ItemId))
            return;
    } catch (const DbError &e) {
        showReadError(parent, e);
        return;
    }
    if (dialog.exec() == QDialog::Accepted)
        dialog.submit();
}

void ReportErrorPItem(TDM &dm, QWidget *parent, qint64 PItemId) {
    if (PItemId <= 0)
        return;
    TDlgErrorReportPItem dialog(dm, parent);
    try {
        if (!dialog.fill(PItemId))
            return;
    } catch (const DbError &e) {
        showReadError(parent, e);
        return;
    }
    if (dialog.exec() == QDialog::Accepted)
        dialog.submit();
}

} // namespace vexlo

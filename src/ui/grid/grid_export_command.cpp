/*
 * Runs the export command of a grid from the save dialog to opening the finished file. ExportGrid
 * asks for a target through askGridExportTarget, has exportGridToFile collect the rows and write
 * them, and then reports the outcome. exportGridToFile shows no dialogs, so it also serves callers
 * that already know the file and format. Everything here works on widgets and so belongs on the
 * GUI thread.
 */
#include "grid_export_command.h"

#include "data_grid.h"
#include "open_with_system.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace vexlo {

GridExportResult exportGridToFile(DataGrid &grid, bool allRecords, GridExportFormat format,
                                  const QString &fileName) {
    // Text mode has to be on before the rows are collected. The earlier mode is put back before
    // the file is written, so a slow or failed write does not keep the grid in text mode.
    const bool wasTextMode = grid.textMode();
    grid.setTextMode(true);
    const std::vector<QStringList> rows = grid.exportRows(allRecords);
    grid.setTextMode(wasTextMode);
    return writeGridExportFile(format, rows, fileName);
}

QString gridExportBusyMessage(const QString &fileName) {
    return u"Процесс не может получить доступ к файлу \""_s + fileName +
           u"\", так как этот файл занят другим процессом."_s;
}

QString gridExportDoneQuestion(const QString &fileName) {
    return u"Экспорт завершен, открыть файл\r\n"_s + fileName + u"?"_s;
}

QString gridExportOverwriteQuestion(const QString &fileName) {
    return u"Файл \""_s + fileName + u"\" уже существует.\r\nЗаменить его?"_s;
}

std::optional<GridExportTarget> askGridExportTarget(QWidget *parent) {
    const QStringList filters = gridExportDialogFilter().split(u";;"_s);
    QString proposed;
    // Each round builds a new dialog. The loop ends when the user cancels, when the target does
    // not exist yet, or when replacing it is confirmed.
    for (;;) {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The dialog would ask about the name as typed, before our extension is added: the
        // question is asked below, about the file that will be written.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(filters);
        if (!proposed.isEmpty())
            dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // The position in the filter list is used as the enum value: entry 1, "Html (*.html)",
        // gives GridExportFormat::Html. An unmatched filter gives -1 and leaves the choice to the
        // typed extension or the Excel default.
        const qsizetype entry = filters.indexOf(dialog.selectedNameFilter());
        const GridExportTarget target =
            gridExportTarget(dialog.selectedFiles().constFirst(),
                             entry >= 0 ? std::optional(GridExportFormat(entry)) : std::nullopt);
        if (!QFileInfo::exists(target.fileName))
            return target;
        const auto answer = QMessageBox::question(
            parent, u"Подтверждение"_s, gridExportOverwriteQuestion(target.fileName),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return target;
        // The next dialog starts from the full target name: "x" refused as "x.xls" comes back as
        // "x.xls".
        proposed = target.fileName;
    }
}

void ExportGrid(DataGrid *Grid, bool AllRecs) {
    if (!Grid)
        return;
    const std::optional<GridExportTarget> target = askGridExportTarget(Grid->window());
    if (!target)
        return;
    const QString &fileName = target->fileName;
    const GridExportFormat format = target->format;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const GridExportResult result = exportGridToFile(*Grid, AllRecs, format, fileName);
    // Override cursors stack, so this must pair with the call above, and it comes before the
    // message boxes so that they show the normal cursor.
    QApplication::restoreOverrideCursor();

    switch (result) {
    case GridExportResult::CannotCreate:
        QMessageBox::critical(Grid->window(), u"Morvane Vexlo"_s, gridExportBusyMessage(fileName),
                              QMessageBox::Ok);
        return;
    case GridExportResult::Failed:
        return;
    case GridExportResult::Ok:
        break;
    }
    const auto answer = QMessageBox::information(
        Grid->window(), u"Подтверждение"_s, gridExportDoneQuestion(fileName),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer == QMessageBox::Ok)
        platform::openWithSystem(QUrl::fromLocalFile(fileName));
}

} // namespace vexlo

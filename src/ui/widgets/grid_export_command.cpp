/*
 * Exports a grid's rows to a file and runs the dialogs around it. ExportGrid settles the file name
 * and format, then calls exportGridToFile, which collects the rows in text mode and passes them to
 * the writer. The result decides whether an error message or the offer to open the file follows.
 */
#include "grid_export_command.h"

#include "data_grid.h"
#include "open_with_system.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace vexlo {

GridExportResult exportGridToFile(DataGrid &grid, bool allRecords, GridExportFormat format,
                                  const QString &fileName) {
    // The earlier mode is put back once the rows are collected, so a grid already in text mode
    // stays in it.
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

void ExportGrid(DataGrid *Grid, bool AllRecs) {
    if (!Grid)
        return;
    const QString filter = gridExportDialogFilter();
    QString selectedFilter;
    QString fileName =
        QFileDialog::getSaveFileName(Grid->window(), QString(), QString(), filter, &selectedFilter);
    if (fileName.isEmpty())
        return;
    const QStringList filters = filter.split(u";;"_s);
    // The entry's position is cast straight to the format, so the dialog filter must list its
    // entries in GridExportFormat order: the second entry gives value 1. With no match, -1, the
    // file name decides.
    const qsizetype entry = filters.indexOf(selectedFilter);
    const GridExportFormat format =
        entry >= 0 ? GridExportFormat(entry) : gridExportFormatOfFile(fileName);
    // Done before writing, since the messages and the opening below must use the name actually
    // written.
    fileName = gridExportFileName(fileName, format);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const GridExportResult result = exportGridToFile(*Grid, AllRecs, format, fileName);
    // Restored before any message box, which would otherwise show the wait cursor.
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

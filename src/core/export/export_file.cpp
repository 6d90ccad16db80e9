#include "export_file.h"

#include <QFile>

namespace vexlo {

void writeExportFile(const TFormattedRows &rows, const TExportLayout &layout,
                     TExportFileFormat format, const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ExportWriteError("cannot write " + fileName.toStdString() + ": " +
                               file.errorString().toStdString());
    switch (format) {
    case effExcel:
        writeExcelExport(rows, layout, file);
        break;
    case effHtml:
        writeHtmlExport(rows, layout, file);
        break;
    case effCsv:
        writeCsvExport(rows, file);
        break;
    }
    if (!file.flush())
        throw ExportWriteError("cannot write " + fileName.toStdString() + ": " +
                               file.errorString().toStdString());
}

} // namespace vexlo

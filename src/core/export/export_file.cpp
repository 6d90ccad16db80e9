#include "export_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vexlo {

namespace {

[[noreturn]] void throwWriteError(const QString &fileName, const QString &reason) {
    throw ExportWriteError("cannot write " + fileName.toStdString() + ": " + reason.toStdString());
}

} // namespace

bool isSameExistingFile(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    // stat() follows symbolic links; a hard link shares the inode.
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#else
    // Without inode numbers the resolved paths decide (hard links are not seen).
    const QString resolved = QFileInfo(a).canonicalFilePath();
    return !resolved.isEmpty() &&
           resolved.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#endif
}

bool exportTargetIsDatabase(const QString &fileName, const QString &databaseLocation) {
    return isSameExistingFile(fileName, databaseLocation);
}

void writeExportFile(const TFormattedRows &rows, const TExportLayout &layout,
                     TExportFileFormat format, const QString &fileName) {
    QSaveFile file(fileName);
    // Unbuffered: the writers hand over large pieces already, and every write error then
    // reaches the writer with its reason instead of surfacing from a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throwWriteError(fileName, file.errorString());
    // On an exception the QSaveFile is destroyed uncommitted: its temporary file goes, the
    // target stays untouched.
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
    // Flushes, syncs and renames; a write that failed on the way fails here with its reason.
    if (!file.commit())
        throwWriteError(fileName, file.errorString());
}

} // namespace vexlo

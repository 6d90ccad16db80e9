#pragma once
// The compound-file container of an Excel 97-2003 workbook (version 3, 512-byte sectors)
// holding one stream. The stream is stored in ordinary sectors: one shorter than the
// 4096-byte mini-stream cut-off is padded with zero bytes up to it, so the file needs no
// mini stream and no mini FAT.

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <vector>

namespace vexlo {

// Writes the container with the stream `streamName` whose bytes are the concatenation of
// `parts`. Throws ExportWriteError when the device refuses the data.
void writeCompoundFile(QIODevice &out, const QString &streamName,
                       const std::vector<QByteArrayView> &parts);

} // namespace vexlo

#pragma once
// Windows-1251, the single-byte Cyrillic code page of HTTP bodies, package texts and the
// HTML and CSV exports. Our own table: no codec plugin or ICU needed.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vexlo {

QString fromCp1251(QByteArrayView bytes);
// A character outside the code page (a supplementary character counts once) becomes "?".
QByteArray toCp1251(QStringView text);

} // namespace vexlo

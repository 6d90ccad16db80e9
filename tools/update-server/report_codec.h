#pragma once
// The "#" encoding of error report fields: every UTF-16 code unit written as "#" and its
// decimal value ("Ab" is "#65#98").

#include <QString>

#include <optional>

namespace vexlo::server {

// The decoded text; no value when the text is not a run of "#" and decimal code units below
// 65536. The empty text decodes to the empty text.
std::optional<QString> decodeHashText(QStringView encoded);

} // namespace vexlo::server

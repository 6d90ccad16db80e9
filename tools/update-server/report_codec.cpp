/*
 * Decodes the "#" text of report fields in one pass and gives up at the first malformed unit.
 */
#include "report_codec.h"

namespace vexlo::server {

std::optional<QString> decodeHashText(QStringView encoded) {
    QString out;
    qsizetype i = 0;
    while (i < encoded.size()) {
        if (encoded[i] != u'#')
            return std::nullopt;
        ++i;
        int value = 0;
        int digits = 0;
        while (i < encoded.size() && encoded[i] >= u'0' && encoded[i] <= u'9') {
            value = value * 10 + (encoded[i].unicode() - u'0');
            // Checked after each digit, so value never exceeds 655359 and cannot overflow; the
            // digit limit also rejects "#000065".
            if (++digits > 5 || value > 0xFFFF)
                return std::nullopt;
            ++i;
        }
        if (digits == 0)
            return std::nullopt;
        out += QChar(char16_t(value));
    }
    return out;
}

} // namespace vexlo::server

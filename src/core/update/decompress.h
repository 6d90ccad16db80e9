#pragma once
// Inflating the zlib streams (RFC 1950) of update packages and downloaded price files.

#include <QByteArray>

#include <stdexcept>

class QIODevice;

namespace vexlo {

class DecompressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bounds on what one compressed stream may inflate to. A real package file shrinks to a
// fifth or a tenth; a stream that grows past the ratio (once past the floor, below which
// small files of repeated text may compress further) or past the absolute size is taken as
// hostile and refused.
inline constexpr qint64 kMaxInflatedBytes = qint64(768) << 20;
inline constexpr qint64 kMaxInflateRatio = 200;
inline constexpr qint64 kInflateRatioFloor = qint64(4) << 20;

// Whether `inflated` bytes out of `compressed` bytes keep within the bounds above.
constexpr bool inflatedSizeAllowed(qint64 compressed, qint64 inflated) {
    if (inflated > kMaxInflatedBytes)
        return false;
    return inflated <= kInflateRatioFloor || inflated <= compressed * kMaxInflateRatio;
}

// Inflates the zlib data read from the source's current position into the target, 1024 bytes
// of output at a time. Throws DecompressError on damaged or truncated data, and on data
// that inflates past the bounds above (the compressed size counted is what was read).
void DecompressStream(QIODevice &aSource, QIODevice &aTarget);
QByteArray inflateZlib(QByteArrayView data);

} // namespace vexlo

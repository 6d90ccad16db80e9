#pragma once
// Inflating the zlib streams (RFC 1950) of update packages and downloaded price files: one
// inflater serves the answer reader and the price files alike, with the same bounds.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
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

// Inflates whole zlib streams held in memory into a buffer of its own. The buffer is kept
// from one stream to the next, so a run of streams (the blocks of an update answer) costs one
// buffer the size of the largest inflated one. Not shared between threads.
class ZlibInflater {
public:
    ZlibInflater() = default;
    ZlibInflater(const ZlibInflater &) = delete;
    ZlibInflater &operator=(const ZlibInflater &) = delete;

    // Inflates one stream, replacing what the buffer held, and returns the result (valid until
    // the next call). Data after the end of the stream is ignored. Throws DecompressError on
    // damaged or truncated data, and on data that inflates past the bounds above.
    QByteArrayView inflate(QByteArrayView data);
    QByteArrayView bytes() const { return QByteArrayView(m_data.get(), m_size); }

private:
    void reserve(qsizetype capacity);

    std::unique_ptr<char[]> m_data;
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;
};

// Inflates the zlib data read from the source's current position to its end into the
// target. Throws DecompressError as ZlibInflater does, and when the target cannot be written.
void DecompressStream(QIODevice &aSource, QIODevice &aTarget);
// One stream inflated into a new array.
QByteArray inflateZlib(QByteArrayView data);

} // namespace vexlo

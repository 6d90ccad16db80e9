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

// Inflates the zlib data read from the source's current position into the target, 1024 bytes
// of output at a time. Throws DecompressError on damaged or truncated data.
void DecompressStream(QIODevice &aSource, QIODevice &aTarget);
QByteArray inflateZlib(QByteArrayView data);

} // namespace vexlo

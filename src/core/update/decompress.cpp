#include "decompress.h"

#include <QIODevice>

#include <zlib.h>

#include <array>

namespace vexlo {

namespace {

class Inflater {
public:
    Inflater() {
        if (inflateInit(&m_z) != Z_OK)
            throw DecompressError("zlib: cannot initialise");
    }
    ~Inflater() { inflateEnd(&m_z); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Feeds one input chunk; `sink` receives output 1024 bytes at a time. Returns true once
    // the end of the stream has been reached.
    template <typename Sink> bool feed(const char *data, qsizetype size, Sink &&sink) {
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_z.avail_in = uInt(size);
        std::array<char, 1024> out;
        for (;;) {
            m_z.next_out = reinterpret_cast<Bytef *>(out.data());
            m_z.avail_out = uInt(out.size());
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            const qsizetype produced = qsizetype(out.size()) - qsizetype(m_z.avail_out);
            if (produced > 0)
                sink(out.data(), produced);
            if (rc == Z_STREAM_END)
                return true;
            if (rc == Z_BUF_ERROR && m_z.avail_in == 0)
                return false; // needs more input
            if (rc != Z_OK)
                throw DecompressError(m_z.msg ? m_z.msg : "zlib: data error");
            if (m_z.avail_in == 0 && m_z.avail_out != 0)
                return false;
        }
    }

private:
    z_stream m_z{};
};

void checkBounds(qint64 compressed, qint64 inflated) {
    if (!inflatedSizeAllowed(compressed, inflated))
        throw DecompressError("zlib: the data inflates beyond its allowed size");
}

} // namespace

void DecompressStream(QIODevice &aSource, QIODevice &aTarget) {
    Inflater inflater;
    std::array<char, 16384> in;
    qint64 read = 0, written = 0;
    bool done = false;
    while (!done) {
        const qint64 n = aSource.read(in.data(), qint64(in.size()));
        if (n < 0)
            throw DecompressError("cannot read compressed data");
        if (n == 0)
            throw DecompressError("zlib: unexpected end of compressed data");
        read += n;
        done = inflater.feed(in.data(), qsizetype(n), [&](const char *d, qsizetype len) {
            written += len;
            checkBounds(read, written);
            if (aTarget.write(d, len) != len)
                throw DecompressError("cannot write inflated data");
        });
    }
}

QByteArray inflateZlib(QByteArrayView data) {
    Inflater inflater;
    QByteArray out;
    const bool done = inflater.feed(data.data(), data.size(), [&](const char *d, qsizetype len) {
        checkBounds(data.size(), out.size() + len);
        out.append(d, len);
    });
    if (!done)
        throw DecompressError("zlib: unexpected end of compressed data");
    return out;
}

} // namespace vexlo

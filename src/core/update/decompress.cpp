#include "decompress.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vexlo {

namespace {

// zlib counts its input and output in 32 bits: larger data goes in pieces.
constexpr qsizetype kPiece = qsizetype(1) << 30;

} // namespace

void ZlibInflater::reserve(qsizetype capacity) {
    if (capacity <= m_capacity)
        return;
    auto grown = std::make_unique_for_overwrite<char[]>(std::size_t(capacity));
    if (m_size > 0)
        std::memcpy(grown.get(), m_data.get(), std::size_t(m_size));
    m_data = std::move(grown);
    m_capacity = capacity;
}

QByteArrayView ZlibInflater::inflate(QByteArrayView data) {
    m_size = 0;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw DecompressError("zlib cannot be initialised");
    struct End {
        z_stream &z;
        ~End() { inflateEnd(&z); }
    } end{z};

    // Package files shrink to a fifth or so; a first guess saves most of the regrowing,
    // within reason: past it the buffer grows as the data comes.
    constexpr qsizetype kFirstGuessLimit = qsizetype(256) << 20;
    reserve(std::clamp<qsizetype>(data.size() * 6, qsizetype(1) << 16, kFirstGuessLimit));
    const char *next = data.data();
    qsizetype left = data.size();
    for (;;) {
        if (z.avail_in == 0 && left > 0) {
            const qsizetype piece = std::min<qsizetype>(left, kPiece);
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(next));
            z.avail_in = uInt(piece);
            next += piece;
            left -= piece;
        }
        if (m_size == m_capacity)
            reserve(m_capacity * 2);
        const qsizetype room = std::min<qsizetype>(m_capacity - m_size, kPiece);
        z.next_out = reinterpret_cast<Bytef *>(m_data.get() + m_size);
        z.avail_out = uInt(room);
        const int rc = ::inflate(&z, Z_NO_FLUSH);
        m_size += room - qsizetype(z.avail_out);
        if (!inflatedSizeAllowed(data.size(), m_size)) {
            m_size = 0;
            throw DecompressError("the compressed data inflates beyond its allowed size");
        }
        if (rc == Z_STREAM_END)
            return bytes();
        if (rc == Z_OK)
            continue;
        // No progress was possible: the output is full, or the input piece is used up and
        // more of it follows.
        if (rc == Z_BUF_ERROR && (z.avail_out == 0 || (z.avail_in == 0 && left > 0)))
            continue;
        m_size = 0;
        if (rc == Z_BUF_ERROR)
            throw DecompressError("the compressed data ends before the end of its stream");
        throw DecompressError(std::string("the compressed data is damaged: ") +
                              (z.msg ? z.msg : "zlib error"));
    }
}

void DecompressStream(QIODevice &aSource, QIODevice &aTarget) {
    const QByteArray data = aSource.readAll();
    ZlibInflater inflater;
    const QByteArrayView inflated = inflater.inflate(data);
    if (aTarget.write(inflated.data(), inflated.size()) != inflated.size())
        throw DecompressError("cannot write inflated data");
}

QByteArray inflateZlib(QByteArrayView data) {
    ZlibInflater inflater;
    return inflater.inflate(data).toByteArray();
}

} // namespace vexlo

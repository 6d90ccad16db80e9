/*
 * Compresses by lending each input slice to zlib and draining the output through a stack buffer
 * into the sink, whose view is valid only during that call. write() may leave bytes pending inside
 * zlib; finish() flushes them and must come last, because destruction alone does not emit the
 * tail.
 */
#include "zlib_deflater.h"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace vexlo::server {

struct ZlibDeflater::Stream {
    z_stream z{};
    // Set only after deflateInit succeeds, so a throwing constructor never reaches deflateEnd.
    bool live = false;
    ~Stream() {
        if (live)
            deflateEnd(&z);
    }
};

namespace {
constexpr int kChunk = 64 * 1024;
}

ZlibDeflater::ZlibDeflater(Sink sink, int level)
    : m_stream(std::make_unique<Stream>()), m_sink(std::move(sink)) {
    if (deflateInit(&m_stream->z, level) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    m_stream->live = true;
}

ZlibDeflater::~ZlibDeflater() = default;

void ZlibDeflater::write(QByteArrayView data) {
    if (m_finished)
        throw std::logic_error("write after finish");
    // zlib takes 32-bit lengths: feed large views in slices.
    while (!data.isEmpty()) {
        // A 2.5 GiB view goes in as 1, 1 and 0.5 GiB.
        const qsizetype n = std::min<qsizetype>(data.size(), 1 << 30);
        m_stream->z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        m_stream->z.avail_in = uInt(n);
        m_bytesIn += n;
        pump(Z_NO_FLUSH);
        data = data.sliced(n);
    }
}

void ZlibDeflater::finish() {
    if (m_finished)
        return;
    m_stream->z.next_in = nullptr;
    m_stream->z.avail_in = 0;
    pump(Z_FINISH);
    m_finished = true;
}

void ZlibDeflater::pump(int flush) {
    std::array<char, kChunk> out;
    for (;;) {
        m_stream->z.next_out = reinterpret_cast<Bytef *>(out.data());
        m_stream->z.avail_out = uInt(out.size());
        const int rc = deflate(&m_stream->z, flush);
        // Z_BUF_ERROR passes: it only means no progress, as when the previous round filled the
        // buffer exactly.
        if (rc == Z_STREAM_ERROR)
            throw std::runtime_error("deflate failed");
        const qsizetype produced = qsizetype(out.size() - m_stream->z.avail_out);
        if (produced > 0) {
            m_bytesOut += produced;
            m_sink(QByteArrayView(out.data(), produced));
        }
        // Without a flush, spare output space proves the slice was consumed; finishing must
        // continue until the trailer is out.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : m_stream->z.avail_out != 0)
            break;
    }
}

} // namespace vexlo::server

#pragma once
// Streaming zlib (RFC 1950) compression: text goes in piece by piece, compressed bytes come
// out through a callback as they are produced, so nothing holds the uncompressed whole.

#include <QByteArrayView>

#include <functional>
#include <memory>

namespace vexlo::server {

class ZlibDeflater {
public:
    using Sink = std::function<void(QByteArrayView)>;
    // Throws std::runtime_error when zlib cannot start.
    ZlibDeflater(Sink sink, int level = 6);
    ~ZlibDeflater();
    ZlibDeflater(const ZlibDeflater &) = delete;
    ZlibDeflater &operator=(const ZlibDeflater &) = delete;

    void write(QByteArrayView data);
    // Ends the stream; no write after it.
    void finish();

    qint64 bytesIn() const { return m_bytesIn; }
    qint64 bytesOut() const { return m_bytesOut; }

private:
    void pump(int flush);
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    Sink m_sink;
    qint64 m_bytesIn = 0;
    qint64 m_bytesOut = 0;
    bool m_finished = false;
};

} // namespace vexlo::server

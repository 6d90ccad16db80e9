#include "chunked_output.h"

#include "export_writers.h"

#include <algorithm>

namespace vexlo {

namespace {
constexpr qsizetype ChunkSize = 256 * 1024;
}

ChunkedOutput::ChunkedOutput(QIODevice &device) : m_device(device) {
    m_pending.reserve(ChunkSize);
}

void ChunkedOutput::append(QByteArrayView bytes) {
    if (m_pending.size() + bytes.size() > ChunkSize) {
        flush();
        if (bytes.size() >= ChunkSize) {
            writeNow(bytes);
            return;
        }
    }
    m_pending.append(bytes);
}

void ChunkedOutput::appendZeros(qsizetype count) {
    while (count > 0) {
        if (m_pending.size() >= ChunkSize)
            flush();
        const qsizetype piece = std::min(count, ChunkSize - m_pending.size());
        m_pending.append(piece, '\0');
        count -= piece;
    }
}

void ChunkedOutput::flush() {
    if (m_pending.isEmpty())
        return;
    writeNow(m_pending);
    m_pending.resize(0); // keeps the capacity for the next chunk
}

void ChunkedOutput::writeNow(QByteArrayView bytes) {
    // A file that runs out of room takes part of a piece without an error; writing the rest
    // then fails with the system's reason ("No space left on device"), which is what the
    // message should say rather than "Unknown error".
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = m_device.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            throw ExportWriteError("the export file could not be written: " +
                                   m_device.errorString().toStdString());
        done += qsizetype(written);
    }
}

} // namespace vexlo

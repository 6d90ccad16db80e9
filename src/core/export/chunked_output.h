#pragma once
// Collects the bytes of an export file and hands them to the device in large pieces, so a
// catalogue of many rows costs few device writes. Throws ExportWriteError when the device
// refuses data, with the device's reason.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

namespace vexlo {

class ChunkedOutput {
public:
    explicit ChunkedOutput(QIODevice &device);
    ChunkedOutput(const ChunkedOutput &) = delete;
    ChunkedOutput &operator=(const ChunkedOutput &) = delete;

    void append(QByteArrayView bytes);
    void appendZeros(qsizetype count);
    // Writes what is pending; call it once at the end (the destructor does not write).
    void flush();

private:
    void writeNow(QByteArrayView bytes);

    QIODevice &m_device;
    QByteArray m_pending;
};

} // namespace vexlo

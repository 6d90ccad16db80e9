#include "compound_file.h"

#include "chunked_output.h"
#include "export_writers.h"

#include <QtEndian>

#include <array>

namespace vexlo {

namespace {

constexpr qint64 SectorSize = 512;
constexpr qint64 MiniStreamCutoff = 4096;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr qint64 EntriesPerFatSector = SectorSize / 4; // 128
constexpr qint64 DifatEntriesInHeader = 109;
constexpr qint64 DifatEntriesPerSector = SectorSize / 4 - 1; // the last one links the next

qint64 ceilDiv(qint64 a, qint64 b) {
    return (a + b - 1) / b;
}

void put16(QByteArray &bytes, qsizetype at, quint16 value) {
    qToLittleEndian(value, bytes.data() + at);
}

void put32(QByteArray &bytes, qsizetype at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}

// The sectors of the file in order: the stream, then the directory, then the FAT sectors,
// then the DIFAT sectors (only needed when the FAT outgrows the header's 109 entries).
struct Layout {
    qint64 streamSectors = 0;
    qint64 directorySector = 0;
    qint64 firstFatSector = 0;
    qint64 fatSectors = 0;
    qint64 firstDifatSector = 0;
    qint64 difatSectors = 0;
    qint64 totalSectors() const { return firstDifatSector + difatSectors; }
};

Layout planLayout(qint64 streamSize) {
    Layout layout;
    layout.streamSectors = ceilDiv(streamSize, SectorSize);
    layout.directorySector = layout.streamSectors;
    // The FAT maps every sector, its own and the DIFAT's included: grow until it fits.
    qint64 fat = 1;
    qint64 difat = 0;
    for (;;) {
        difat = fat > DifatEntriesInHeader
                    ? ceilDiv(fat - DifatEntriesInHeader, DifatEntriesPerSector)
                    : 0;
        const qint64 needed = ceilDiv(layout.streamSectors + 1 + fat + difat, EntriesPerFatSector);
        if (needed <= fat)
            break;
        fat = needed;
    }
    layout.firstFatSector = layout.directorySector + 1;
    layout.fatSectors = fat;
    layout.firstDifatSector = layout.firstFatSector + fat;
    layout.difatSectors = difat;
    return layout;
}

QByteArray header(const Layout &layout) {
    QByteArray bytes(SectorSize, '\0');
    static constexpr std::array<unsigned char, 8> Signature = {0xD0, 0xCF, 0x11, 0xE0,
                                                               0xA1, 0xB1, 0x1A, 0xE1};
    for (size_t i = 0; i < Signature.size(); ++i)
        bytes[i] = char(Signature[i]);
    put16(bytes, 24, 0x003E); // minor version
    put16(bytes, 26, 0x0003); // major version 3: 512-byte sectors
    put16(bytes, 28, 0xFFFE); // little-endian
    put16(bytes, 30, 9);      // sector size 2^9
    put16(bytes, 32, 6);      // mini sector size 2^6
    put32(bytes, 40, 0);      // directory sector count: always 0 in version 3
    put32(bytes, 44, quint32(layout.fatSectors));
    put32(bytes, 48, quint32(layout.directorySector));
    put32(bytes, 52, 0);
    put32(bytes, 56, quint32(MiniStreamCutoff));
    put32(bytes, 60, EndOfChain); // no mini FAT
    put32(bytes, 64, 0);
    put32(bytes, 68, layout.difatSectors > 0 ? quint32(layout.firstDifatSector) : EndOfChain);
    put32(bytes, 72, quint32(layout.difatSectors));
    for (qint64 i = 0; i < DifatEntriesInHeader; ++i) {
        const quint32 entry =
            i < layout.fatSectors ? quint32(layout.firstFatSector + i) : FreeSector;
        put32(bytes, 76 + i * 4, entry);
    }
    return bytes;
}

void writeDirectoryEntry(QByteArray &sector, qsizetype at, const QString &name, quint8 type,
                         quint32 child, quint32 start, quint32 size) {
    // The name in UTF-16 with its terminating zero; at most 31 characters.
    const QString shortName = name.left(31);
    for (qsizetype i = 0; i < shortName.size(); ++i)
        put16(sector, at + i * 2, shortName.at(i).unicode());
    put16(sector, at + 64, quint16((shortName.size() + 1) * 2));
    sector[at + 66] = char(type);
    sector[at + 67] = 1;              // black: a one-node tree is trivially balanced
    put32(sector, at + 68, NoStream); // left sibling
    put32(sector, at + 72, NoStream); // right sibling
    put32(sector, at + 76, child);
    put32(sector, at + 116, start);
    put32(sector, at + 120, size);
}

QByteArray directory(const QString &streamName, quint32 streamSize) {
    QByteArray sector(SectorSize, '\0');
    // The root storage owns no mini stream; the workbook stream starts at sector 0.
    writeDirectoryEntry(sector, 0, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    writeDirectoryEntry(sector, 128, streamName, 2, NoStream, 0, streamSize);
    // The two unused entries keep empty links.
    for (qsizetype at : {qsizetype(256), qsizetype(384)}) {
        put32(sector, at + 68, NoStream);
        put32(sector, at + 72, NoStream);
        put32(sector, at + 76, NoStream);
    }
    return sector;
}

} // namespace

void writeCompoundFile(QIODevice &out, const QString &streamName,
                       const std::vector<QByteArrayView> &parts) {
    qint64 dataSize = 0;
    for (const QByteArrayView part : parts)
        dataSize += part.size();
    if (dataSize > qint64(0xFFFFFFFF) - MiniStreamCutoff)
        throw ExportWriteError("the workbook stream is too large for the container");
    const qint64 streamSize = std::max(dataSize, MiniStreamCutoff);
    const Layout layout = planLayout(streamSize);

    ChunkedOutput output(out);
    output.append(header(layout));
    for (const QByteArrayView part : parts)
        output.append(part);
    output.appendZeros(layout.streamSectors * SectorSize - dataSize);
    output.append(directory(streamName, quint32(streamSize)));

    // FAT: the stream's chain, the directory's single sector, then the FAT and DIFAT marks.
    QByteArray fat(layout.fatSectors * SectorSize, '\xFF');
    for (qint64 s = 0; s < layout.streamSectors; ++s)
        put32(fat, s * 4, s + 1 < layout.streamSectors ? quint32(s + 1) : EndOfChain);
    put32(fat, layout.directorySector * 4, EndOfChain);
    for (qint64 s = 0; s < layout.fatSectors; ++s)
        put32(fat, (layout.firstFatSector + s) * 4, FatSector);
    for (qint64 s = 0; s < layout.difatSectors; ++s)
        put32(fat, (layout.firstDifatSector + s) * 4, DifatSector);
    output.append(fat);

    // DIFAT sectors list the FAT sectors beyond the header's 109, each linking the next.
    if (layout.difatSectors > 0) {
        QByteArray difat(layout.difatSectors * SectorSize, '\xFF');
        for (qint64 i = DifatEntriesInHeader; i < layout.fatSectors; ++i) {
            const qint64 k = i - DifatEntriesInHeader;
            const qint64 sector = k / DifatEntriesPerSector;
            const qint64 slot = k % DifatEntriesPerSector;
            put32(difat, sector * SectorSize + slot * 4, quint32(layout.firstFatSector + i));
        }
        for (qint64 d = 0; d < layout.difatSectors; ++d) {
            const quint32 next =
                d + 1 < layout.difatSectors ? quint32(layout.firstDifatSector + d + 1) : EndOfChain;
            put32(difat, d * SectorSize + DifatEntriesPerSector * 4, next);
        }
        output.append(difat);
    }
    output.flush();
}

} // namespace vexlo

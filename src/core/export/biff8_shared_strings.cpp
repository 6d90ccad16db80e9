#include "biff8_shared_strings.h"

#include <QtEndian>

#include <algorithm>

namespace vexlo {

namespace {

constexpr quint16 RecordSst = 0x00FC;
constexpr quint16 RecordContinue = 0x003C;
constexpr quint16 RecordExtSst = 0x00FF;
// The largest record body; longer data continues in CONTINUE records.
constexpr qsizetype MaxRecordData = 8224;

void appendU16(QByteArray &bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void appendU32(QByteArray &bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

bool fitsInOneByte(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x100; });
}

// Writes records of one kind followed by CONTINUE records into `out`, starting a new
// record whenever the current one is full; the caller decides where a split may fall.
class ContinuedRecord {
public:
    ContinuedRecord(QByteArray &out, quint16 type) : m_out(out) { start(type); }

    qsizetype room() const { return MaxRecordData - dataSize(); }
    // Offset of the next byte from the start of the current record's header, and its
    // position in the stream.
    quint16 offsetInRecord() const { return quint16(m_out.size() - m_headerAt); }
    quint32 streamPosition() const { return quint32(m_out.size()); }

    void continueRecord() {
        finish();
        start(RecordContinue);
    }
    void finish() { qToLittleEndian(quint16(dataSize()), m_out.data() + m_headerAt + 2); }

private:
    qsizetype dataSize() const { return m_out.size() - m_headerAt - 4; }
    void start(quint16 type) {
        m_headerAt = m_out.size();
        appendU16(m_out, type);
        appendU16(m_out, 0); // length, set by finish()
    }

    QByteArray &m_out;
    qsizetype m_headerAt = 0;
};

void appendChars(QByteArray &out, const QString &text, qsizetype from, qsizetype count,
                 bool compressed) {
    const qsizetype at = out.size();
    out.resize(at + count * (compressed ? 1 : 2));
    char *dest = out.data() + at;
    const QChar *source = text.constData() + from;
    if (compressed) {
        for (qsizetype i = 0; i < count; ++i)
            dest[i] = char(source[i].unicode());
    } else {
        qToLittleEndian<quint16>(text.utf16() + from, count, dest);
    }
}

} // namespace

quint32 Biff8SharedStrings::add(const QString &text) {
    ++m_total;
    const auto found = m_index.constFind(text);
    if (found != m_index.constEnd())
        return found.value();
    const quint32 index = quint32(m_strings.size());
    m_index.insert(text, index);
    m_strings.push_back(text);
    return index;
}

void Biff8SharedStrings::appendRecords(QByteArray &globals) const {
    // EXTSST points at every `perBucket`-th string; at most 128 buckets, at least 8 per bucket.
    const quint32 perBucket = std::max<quint32>(8, (uniqueCount() + 127) / 128);
    struct BucketStart {
        quint32 streamPosition;
        quint16 offsetInRecord;
    };
    std::vector<BucketStart> buckets;

    ContinuedRecord record(globals, RecordSst);
    appendU32(globals, m_total);
    appendU32(globals, uniqueCount());
    for (size_t s = 0; s < m_strings.size(); ++s) {
        const QString &text = m_strings[s];
        const bool compressed = fitsInOneByte(text);
        const qsizetype charSize = compressed ? 1 : 2;
        // The 3-byte string header never splits, and carries at least its first character.
        if (record.room() < 3 + charSize)
            record.continueRecord();
        if (s % perBucket == 0)
            buckets.push_back({record.streamPosition(), record.offsetInRecord()});
        appendU16(globals, quint16(text.size()));
        globals.append(char(compressed ? 0x00 : 0x01));
        qsizetype written = 0;
        for (;;) {
            const qsizetype count = std::min(text.size() - written, record.room() / charSize);
            appendChars(globals, text, written, count, compressed);
            written += count;
            if (written >= text.size())
                break;
            // The characters go on in a CONTINUE record that starts with their option byte.
            record.continueRecord();
            globals.append(char(compressed ? 0x00 : 0x01));
        }
    }
    record.finish();

    appendU16(globals, RecordExtSst);
    appendU16(globals, quint16(2 + 8 * buckets.size()));
    appendU16(globals, quint16(perBucket));
    for (const BucketStart &bucket : buckets) {
        appendU32(globals, bucket.streamPosition);
        appendU16(globals, bucket.offsetInRecord);
        appendU16(globals, 0);
    }
}

} // namespace vexlo

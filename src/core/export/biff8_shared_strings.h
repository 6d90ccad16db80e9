#pragma once
// The shared-string table of an Excel 97-2003 workbook: every distinct cell text once, in
// the order of first use, written as an SST record with CONTINUE records and its EXTSST
// index.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

namespace vexlo {

class Biff8SharedStrings {
public:
    // The index of `text` in the table, adding it on first use; every call counts as one
    // cell that refers to the table.
    quint32 add(const QString &text);

    quint32 uniqueCount() const { return quint32(m_strings.size()); }
    quint32 totalCount() const { return m_total; }

    // Appends the SST, its CONTINUE records and the EXTSST record to the workbook-globals
    // bytes; `globals` must start at offset 0 of the workbook stream (EXTSST holds stream
    // offsets).
    void appendRecords(QByteArray &globals) const;

private:
    QHash<QString, quint32> m_index;
    std::vector<QString> m_strings;
    quint32 m_total = 0;
};

} // namespace vexlo

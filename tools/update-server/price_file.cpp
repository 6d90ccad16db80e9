/*
 * Turns the current positions of a price list into a fixed set of numbered lines and later renders
 * those lines for download. publishFileLines writes them to pub_fileline; priceFileText reads them
 * back in LINENO order without touching pub_position, so later position changes leave a published
 * file's lines as they were. PITEMID 0 marks a section title for both functions. priceFileBody
 * compresses the result of priceFileText and passes on its missing value for an unknown file.
 */
#include "price_file.h"

#include "catalog_names.h"
#include "offer_texts.h"
#include "zlib_deflater.h"

#include "db/sqlite_connection.h"
#include "text/comma_list.h"
#include "text/cp1251.h"
#include "text/date_value.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace vexlo::server {

namespace {

const char *const kWarranty[] = {"12 мес.", "24 мес.", "36 мес.", "6 мес."};

} // namespace

// Rows arrive sorted by section, line and column, so one pass can collect a line in `cells` and
// store it once the key changes. With price columns 11, 14 and 20 the offsets are 0, 1 and 2, a
// line has 3 + 3 + 2 = 8 cells, and a price for column 14 lands in cells[4].
void publishFileLines(SqliteConnection &db, int priceId, int fileId) {
    QHash<int, int> columnIndex; // price column ID -> cell offset
    {
        auto cols = db.prepare(u"SELECT ID FROM pub_pricecol WHERE PRICEID = ? ORDER BY ID"_s);
        cols.bind(1, priceId);
        while (cols.step())
            columnIndex.insert(cols.columnInt(0), int(columnIndex.size()));
    }
    const int columnCount = int(columnIndex.size());
    auto positions =
        db.prepare(u"SELECT ID, ITVERID, PN, DESCR, ORPRICE, STOCK, VENDCODE, LINEKEY, SECTION "
                   "FROM pub_position WHERE PRICEID = ? ORDER BY SECTION, LINEKEY, ITVERID"_s);
    positions.bind(1, priceId);
    auto insert = db.prepare(
        u"INSERT INTO pub_fileline (FILEID, LINENO, PITEMID, CELLS) VALUES (?, ?, ?, ?)"_s);

    int lineNo = 0;
    int section = -1;
    int lineKey = -1;
    int linePosition = 0;
    QStringList cells;
    // A negative lineKey means that no line is open, so the call before the first line and the
    // final call for an empty price list do nothing.
    auto flush = [&] {
        if (lineKey < 0)
            return;
        insert.bind(1, fileId).bind(2, ++lineNo).bind(3, linePosition);
        insert.bind(4, QStringView(writeCommaList(cells)));
        insert.run();
        insert.reset();
        lineKey = -1;
    };
    while (positions.step()) {
        const int key = positions.columnInt(7);
        if (key != lineKey) {
            // The finished line has to be stored before a section title takes the next LINENO.
            flush();
            const int rowSection = positions.columnInt(8);
            if (rowSection != section) {
                section = rowSection;
                const auto &kinds = productKinds();
                const QString title =
                    section >= 0 && section < int(kinds.size())
                        ? QString::fromUtf8(kinds[std::size_t(section)].name).toUpper()
                        : u"ПРОЧЕЕ"_s;
                insert.bind(1, fileId).bind(2, ++lineNo).bind(3, 0);
                insert.bind(4, QStringView(writeCommaList({QString(), QString(), title})));
                insert.run();
                insert.reset();
            }
            lineKey = key;
            linePosition = positions.columnInt(0);
            // Texts, stock and warranty come from the line's first row; later rows with the same
            // key add only their price. The empty price cells hold the places of columns without
            // an offer.
            cells = QStringList{positions.columnText(6), positions.columnText(2),
                                positions.columnText(3)};
            for (int i = 0; i < columnCount; ++i)
                cells << QString();
            cells << stockCell(positions.columnInt(5))
                  << QString::fromUtf8(kWarranty[std::size_t(key) % std::size(kWarranty)]);
        }
        const int col = columnIndex.value(positions.columnInt(1), 0);
        // The first row's ID stands until the row of the lowest-numbered column replaces it; a
        // line without an offer in that column keeps the first row's.
        if (col == 0)
            linePosition = positions.columnInt(0);
        cells[3 + col] = formatPrice(positions.columnDouble(4));
    }
    flush();
}

std::optional<QByteArray> priceFileText(SqliteConnection &db, int fileId) {
    auto file = db.prepare(u"SELECT f.DESCR, f.PRICEDTE, p.NME FROM pub_pricefile f "
                           "LEFT JOIN pub_pricelist p ON p.ID = f.PRICEID WHERE f.ID = ?"_s);
    file.bind(1, fileId);
    if (!file.step())
        return std::nullopt;
    QByteArray out;
    out += toCp1251(u"##### "_s + file.columnText(0) + u" / "_s + file.columnText(2) + u" от "_s +
                    formatDateTimeIso(file.columnDouble(1)) + u"\r\n"_s);
    out += toCp1251(u"##### строка: номер, позиция, ячейки\r\n"_s);
    auto lines = db.prepare(
        u"SELECT LINENO, PITEMID, CELLS FROM pub_fileline WHERE FILEID = ? ORDER BY LINENO"_s);
    lines.bind(1, fileId);
    while (lines.step()) {
        // Every section opens with a note of its own, as suppliers' exports mark their parts;
        // the viewer skips such lines wherever they stand.
        if (lines.columnInt(1) == 0)
            out += toCp1251(u"##### раздел, строка "_s + QString::number(lines.columnInt(0)) +
                            u"\r\n"_s);
        const QString line = QString::number(lines.columnInt(0)) + u',' +
                             QString::number(lines.columnInt(1)) + u',' + lines.columnText(2);
        out += toCp1251(line);
        out += "\r\n";
    }
    return out;
}

std::optional<QByteArray> priceFileBody(SqliteConnection &db, int fileId) {
    const auto text = priceFileText(db, fileId);
    if (!text)
        return std::nullopt;
    QByteArray body;
    ZlibDeflater deflater([&body](QByteArrayView piece) { body.append(piece); });
    deflater.write(*text);
    // The compressor may still hold data until finish(), so `body` is complete only after it.
    deflater.finish();
    return body;
}

} // namespace vexlo::server

#pragma once
// Published price files: the lines a supplier's file holds (section titles and position
// lines with their cells), written once when the file is published, and the downloadable
// content the price-list viewer reads.

#include <QByteArray>

#include <optional>

namespace vexlo {
class SqliteConnection;
}

namespace vexlo::server {

// Writes the lines of file `fileId` from the current positions of price list `priceId`:
// positions grouped by section (a title line each) and by line (one line per offer, one price
// cell per price column). The line's position is the one of the default column.
void publishFileLines(SqliteConnection &db, int priceId, int fileId);

// The file's content before compression, Windows-1251: "#####" comment lines, then one comma
// list per line (line number, position ID, cells), each section title (position 0, fewer
// cells than columns) after a "#####" note of its own. No value when the file is unknown.
std::optional<QByteArray> priceFileText(SqliteConnection &db, int fileId);

// The same, zlib-compressed as served.
std::optional<QByteArray> priceFileBody(SqliteConnection &db, int fileId);

} // namespace vexlo::server

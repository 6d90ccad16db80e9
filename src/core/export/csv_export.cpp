// The semicolon-separated text export: one line per row without its tag, Windows-1251.

#include "chunked_output.h"
#include "export_cell_text.h"
#include "export_writers.h"
#include "text/cp1251.h"

using namespace Qt::StringLiterals;

namespace vexlo {

void writeCsvExport(const TFormattedRows &rows, QIODevice &out) {
    ChunkedOutput output(out);
    QString line;
    for (const QStringList &row : rows) {
        line.clear();
        for (qsizetype c = 1; c < row.size(); ++c) {
            if (c > 1)
                line.append(u';');
            line.append(escapeCsvCell(row.at(c)));
        }
        line.append(u"\r\n"_s);
        output.append(toCp1251(line));
    }
    output.flush();
}

} // namespace vexlo

#pragma once
// Cell texts of the HTML page and the semicolon-separated text file: the line breaks and
// characters each format cannot carry as they are, rewritten in one fixed order.

#include <QString>
#include <QStringView>

namespace vexlo {

// CR LF and LF CR pairs to a space; "&", '"', "<", ">" to their entities; runs of spaces to
// one space; an empty result becomes "&nbsp;" so the table cell keeps its fill.
QString escapeHtmlCell(QStringView cell);

// CR LF and LF CR pairs to a space; each '"' doubled; runs of spaces to one space; enclosed
// in double quotes only when the result holds ";" (a quote alone does not enclose it).
QString escapeCsvCell(QStringView cell);

} // namespace vexlo

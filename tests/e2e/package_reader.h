#pragma once
// A reader of update answers written for the tests, independent of the server's writer: it
// splits an answer into blocks the way the client finds them, inflates each block with zlib
// and sorts the package lines into their kinds.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vexlo::test {

struct AnswerBlock {
    QByteArray opening; // the 15 characters before the header
    QString header;     // Windows-1251 decoded
    QStringList fields;
    QByteArray fileOpening; // the 14 characters after "##END DESCR##"
    QByteArray compressed;
    bool inflated = false;
    QByteArray text; // the inflated package file
};

struct SplitAnswer {
    std::vector<AnswerBlock> blocks;
    QByteArray trailing; // bytes after the last "##END FILE##"
    QString error;       // empty when every block was complete
};

SplitAnswer splitAnswer(const QByteArray &answer);

// zlib (RFC 1950) inflation; false when the data is not one complete stream.
bool inflateZlib(const QByteArray &data, QByteArray &out);

struct PackageLine {
    enum Kind { Comment, Blank, EndOf, Exact, Template, Types, Data };
    Kind kind;
    QString text; // the SQL or type list after the keyword and its two separators; the row
};

// Decodes (BOM or Windows-1251) and classifies every line of a package file.
std::vector<PackageLine> packageLines(const QByteArray &file);

// Data rows per template, keyed by the template's SQL.
struct TemplateRows {
    QString sql;
    QString types;
    std::vector<QStringList> rows;
};
std::vector<TemplateRows> templateRows(const std::vector<PackageLine> &lines);

} // namespace vexlo::test

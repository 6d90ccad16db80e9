#pragma once
// Splitting the user's search text into words.

#include <QString>
#include <QStringList>

namespace vexlo {

// Appends the words of `PNString` to `PNList`: a text without blanks is one word in lower
// case (Cyrillic included); several words split at blanks keep their case. Blanks and
// control characters around the text and the words are dropped.
void SplitSpace(const QString &PNString, QStringList &PNList);

} // namespace vexlo

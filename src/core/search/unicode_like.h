#pragma once
// The LIKE of the substring searches: letter case never matters, in any script. SQLite's own
// LIKE folds only the ASCII letters, so "жесткий" would never find "Жесткий". Ours folds the
// pattern and the text by Unicode simple case folding and compares the results; "%" and "_"
// are wildcards as before (any run of characters, exactly one character), and there is no
// escape character.

#include <QByteArrayView>

namespace vexlo {

class SqliteConnection;

// Replaces the two-argument like() of the connection, which the LIKE operator without ESCAPE
// calls, by ours, so that the search statements keep their plain LIKE. NULL on either side
// gives NULL, as before. The connection must not be running a statement (SQLite refuses to
// replace a function then); throws DbError when the engine refuses.
void installUnicodeLike(SqliteConnection &db);

// The comparison itself on UTF-8 texts: whether `text` matches `pattern`.
bool unicodeLike(QByteArrayView pattern, QByteArrayView text);

} // namespace vexlo

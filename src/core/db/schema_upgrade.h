#pragma once
// Bringing the full-text tables of an older file to the current definition. Files made before
// the index tables used the unicode61 tokenizer fold only ASCII letters in index searches; the
// tables hold nothing but texts the index build derives, so they are simply made anew and the
// next build fills them.

namespace vexlo {

class SqliteConnection;

enum class IndexTablesState {
    Current,   // both tables (as far as the file has them) have the current definition
    Recreated, // older tables were dropped and made anew, and the build's marks cleared
    Kept,      // older tables stay: the file is read-only or locked, or the change failed
};

// Called once the data module has opened an existing file. Each full-text table whose stored
// definition differs from the current one is dropped and created again; the index build's own
// bookkeeping (the tables of indexBuildTables() in schema.h, when the file has them) is emptied, so
// that the next build derives and inserts every row. All of it happens in one transaction; a file
// that cannot be changed keeps everything as it was. A missing table is not created here. Never
// throws.
IndexTablesState upgradeSearchIndexTables(SqliteConnection &db);

} // namespace vexlo

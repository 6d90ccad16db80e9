#pragma once
// The answer to a package request: which scopes the client lacks packages of, the header
// record of each block, and the blocks themselves. A block's compressed package file is
// prepared once per (scope, from, to, column) and kept in the data folder's package cache, so
// the second client asking for the same package is served straight from the file.

#include "update_request.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <vector>

namespace vexlo {
class SqliteConnection;
}

namespace vexlo::server {

struct BlockPlan {
    int scope = 0; // 0: the catalogue, otherwise the price list ID
    int from = 0;  // 0: a full snapshot
    int to = 0;
    int itver = 0;
    double created = 0; // the newest package's date
    QString name;
};

// One block per scope whose newest package is newer than what the client holds: the
// catalogue first, then the price lists by ID. A price list the client asks for comes from
// its package number (a full snapshot from 0, or when the number is unknown here); a price
// list it neither asks for nor excludes is new to it and comes whole; an excluded one not
// asked for is left out.
std::vector<BlockPlan> planAnswer(SqliteConnection &db, const UpdateRequest &request);

// The block's header record: kind, price list ID, package number, the number it starts from,
// "full" or "delta", the date "YYYY-MM-DD HH:MM:SS" and the display name.
QString headerRecord(const BlockPlan &plan);

// A piece of an answer: bytes in memory, or a whole file of the package cache.
struct AnswerPiece {
    QByteArray bytes;
    QString file;
    qint64 size = 0;
};

class PackageCache {
public:
    explicit PackageCache(QString dir);
    // The compressed package file of a block, built when missing. Runs inside the caller's
    // read transaction, so the package matches the plan. Throws on failure.
    QString ensure(SqliteConnection &db, const BlockPlan &plan);
    QString dir() const { return m_dir; }

private:
    QString m_dir;
    std::mutex m_buildLock; // one build at a time; a second asker waits and then finds the file
};

// The pieces of the whole answer, in order, with their sizes.
std::vector<AnswerPiece> buildAnswer(SqliteConnection &db, PackageCache &cache,
                                     const std::vector<BlockPlan> &plans);

} // namespace vexlo::server

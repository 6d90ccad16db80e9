#pragma once
// The next day of the sample data: new and renamed catalogue items and the day's rate in the
// next catalogue package, and a new file for every price list (prices moved, stock changed,
// positions added and removed) in the next package of each list. The previous files are
// superseded: their records and removed positions leave tombstones.

#include <QDate>
#include <QString>

namespace vexlo::server {

struct PublishDayOptions {
    QString dataDir;
    double changesPercent = 5; // share of positions whose price, and separately stock, moves
};

struct PublishDaySummary {
    QDate day;
    int catalogPackage = 0;
    int newItems = 0;
    int renamedItems = 0;
    int priceLists = 0;
    int changedPositions = 0;
    int addedPositions = 0;
    int removedPositions = 0;
};

// Deterministic for the data set's seed and the day. Throws on failure; a failed day leaves
// the database as it was.
PublishDaySummary publishDay(const PublishDayOptions &options);

} // namespace vexlo::server

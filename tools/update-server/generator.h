#pragma once
// The sample data generator: a deterministic, realistic publisher database for a seed and a
// number of positions, published as package 1 of the catalogue and of every price list.

#include <QDate>
#include <QString>

#include <cstdint>

namespace vexlo::server {

struct GenerateOptions {
    QString dataDir;
    int positions = 10000; // 1 000 to 2 000 000
    std::uint64_t seed = 1;
    QDate date; // the day of the price files; the 60 days of rates end on it
};

struct GenerateSummary {
    int categories = 0;
    int vendors = 0;
    int items = 0;
    int suppliers = 0;
    int priceLists = 0;
    int positions = 0;
    int fileLines = 0;
    int rateDays = 0;
};

// Replaces any publisher database in the folder. Throws on failure.
GenerateSummary generateDataSet(const GenerateOptions &options);

} // namespace vexlo::server

#pragma once
// What every widget test needs of a data module: one kept in a temporary folder (no zx.ini
// there), talking to a server address given by the test, its messages collected rather than
// shown in a box.

#include "db/tdm.h"
#include "grid/grid_data.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace vexlo::test {

inline TDM::Options tempFolderOptions(const QString &folder, const QString &serverUrl,
                                      QStringList *messages) {
    TDM::Options o;
    o.folders = {folder, folder + QStringLiteral("/user")};
    o.serverUrlOverride = serverUrl;
    o.onMessage = [messages](TDM::MessageKind, const QString &text) { messages->append(text); };
    return o;
}

// The first record whose integer cell in `column` is `value`, or -1.
inline int recordWith(const GridData &data, int column, qint64 value) {
    for (int r = 0; r < data.recordCount(); ++r) {
        if (data.integer(r, column) == value)
            return r;
    }
    return -1;
}

// The integer cells of `column` in every record, in ascending order (record ids, whatever
// order the grid shows them in).
inline std::vector<qint64> sortedIntegers(const GridData &data, int column) {
    std::vector<qint64> values;
    values.reserve(size_t(data.recordCount()));
    for (int r = 0; r < data.recordCount(); ++r)
        values.push_back(data.integer(r, column));
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace vexlo::test

#pragma once
// Runs the search worker on its own thread, as a window would, and waits for its result.

#include "search/search_query.h"
#include "test_support.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace vexlo::test {

// The worker's comma list of rows for `text` in the database `file`; "<none>" when the
// worker did not finish within five seconds.
inline QString
runSearchWorker(const QString &file, const QString &text, int mode = 0,
                TSearchReadData::Target target = TSearchReadData::Target::Positions) {
    auto *w = new TSearchReadData;
    w->target = target;
    w->DatabaseLocation = file;
    w->SearchString = text;
    w->SearchMode = mode;
    QString result = QStringLiteral("<none>");
    QObject::connect(w, &TCustomThreadClass::terminated, [&](TCustomThreadClass *t) {
        result = static_cast<TSearchReadData *>(t)->CatalogDataList;
    });
    w->start();
    EXPECT_TRUE(waitUntil([&] { return result != QStringLiteral("<none>"); }, 5000));
    return result;
}

} // namespace vexlo::test

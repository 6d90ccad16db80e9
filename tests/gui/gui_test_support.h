#pragma once
// What every widget test needs of a data module: one kept in a temporary folder (no zx.ini
// there), talking to a server address given by the test, its messages collected rather than
// shown in a box.

#include "db/tdm.h"

#include <QString>
#include <QStringList>

namespace vexlo::test {

inline TDM::Options tempFolderOptions(const QString &folder, const QString &serverUrl,
                                      QStringList *messages) {
    TDM::Options o;
    o.folders = {folder, folder + QStringLiteral("/user")};
    o.serverUrlOverride = serverUrl;
    o.onMessage = [messages](TDM::MessageKind, const QString &text) { messages->append(text); };
    return o;
}

} // namespace vexlo::test

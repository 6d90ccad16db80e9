#pragma once
// What the client tells the update server about its state: the account, the catalogue
// package and the package of every wanted price list, built afresh from the database for
// each request; and how the update check's answer becomes the waiting-package hint.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexlo {

class SqliteConnection;
class SettingsStore;

inline constexpr int ClientVerID = 3;

// The four comma-separated lists of the package request and the update check.
struct UpdateRequestLists {
    QString BKNO;    // package number of each wanted price list
    QString PRICEID; // the wanted price lists, parallel to BKNO
    QString IGNORE;  // every price list the user has a rules row for
    QString ITVER;   // the chosen price column of each wanted price list, parallel
};

UpdateRequestLists buildRequestLists(SqliteConnection &db, const SettingsStore &settings);

// The price lists a request built from `lists` asks for (its PRICEID list).
QSet<int> requestedPriceLists(const UpdateRequestLists &lists);

// 51 characters drawn uniformly from 1-9, 0, a-z, A-Z by the system's random source.
QString generateOpKey();

// "?USERID=...&CATBKNO=...&BKNO=...&PRICEID=...&IGNORE=...&ITVER=...&OPKEY=..."
QString updateQuery(int userId, int catalogPackageNo, const UpdateRequestLists &lists,
                    const QString &opKey);
// The query read from the database: account, catalogue package, lists and a new key.
QString updateQueryFromDatabase(SqliteConnection &db, const SettingsStore &settings);
QString clientVersionQuery(int userId);

// The hint lines of an update check's answer, sorted in Russian order without regard to
// case. No value when a package record is too short: the caller keeps its previous state.
std::optional<QStringList> parseCheckUpdatesResponse(const QString &response);

} // namespace vexlo

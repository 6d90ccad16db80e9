#pragma once
// The user's corrections of catalogue items and the error reports on items and positions:
// what the dialogs read, what is stored (user_item, the queue zx_report, setting 1020) and the
// report texts that are sent. Sending itself is the report upload's (TThreadReport); the
// functions here return the queued row so that its single upload can start at once.

#include <QString>
#include <QStringList>

#include <optional>

namespace vexlo {

class SettingsStore;
class SqliteConnection;

// A row of the queue, as written: everything one upload needs.
struct QueuedReport {
    qint64 RecId = 0; // zx_report.ID
    int UserId = 0;
    QString Email;
    QString Report; // the comma list of the report's items
};

// Queues a report: USERID, EMAIL and the comma list of `items` into zx_report.
QueuedReport queueReport(SqliteConnection &db, int userId, const QString &email,
                         const QStringList &items);

// ---- Corrections (TDlgEditItem) ----

struct ItemCorrection {
    bool stored = false; // false: nothing differed, nothing was written
    QString PN;          // the new texts, trimmed
    QString Descr;
    QueuedReport report; // the correction's queued report when stored
};

// The items of a correction report: "#NR" goes in EMAIL; these are ID, part number, name.
QStringList correctionReportItems(qint64 itemId, const QString &pn, const QString &descr);

// The dialog's OK. Both texts are trimmed; when neither differs from the shown one (also
// trimmed: a change of surrounding spaces is no change) nothing is stored. Otherwise the
// item's user_item row is replaced and the correction report queued under `userId` (setting
// 1100), both or neither: a failure rolls back what was written and throws DbError. The
// search index is not touched; the next index build takes the new texts.
ItemCorrection storeItemCorrection(SqliteConnection &db, qint64 itemId, const QString &shownPn,
                                   const QString &shownDescr, const QString &pn,
                                   const QString &descr, int userId);

// ---- Error reports (TDlgErrorReportItem, TDlgErrorReportPItem) ----

// What the item report dialog shows: the delivered texts (not the user's correction), the
// vendor's name (empty without one) and the category to select in the picker.
struct ItemReportSubject {
    QString PN;
    QString Descr;
    QString Vendor;
    int TreeId = 0;
};
std::optional<ItemReportSubject> itemReportSubject(SqliteConnection &db, qint64 itemId);

// What the position report dialog shows; PriceFile is the price file's name.
struct PositionReportSubject {
    QString PN;
    QString Vendcode;
    QString Descr;
    QString PriceFile;
};
std::optional<PositionReportSubject> positionReportSubject(SqliteConnection &db, qint64 positionId);

struct ItemErrorReport {
    enum Type { Name = 0, PartNumber = 1, Vendor = 2, Category = 3 };
    qint64 ItemId = 0;
    int ErrorType = Name;
    QString ProposedValue; // types 0 to 2: the name, part number or vendor proposed
    bool NewLeaf = false; // type 3: "Новая ветка" rather than "Существующая ветка"
    QString NewLeafName; // type 3: the name box's text, sent even while it is disabled
    int LeafId = 0;      // type 3: the category selected in the picker
    QString Comment;
};
// "#ITEMERRREP#", ID, type, then the proposed value (types 0 to 2) or "ExistLeaf"/"NewLeaf",
// the new category name and the selected category (type 3), then the comment.
QStringList itemErrorReportItems(const ItemErrorReport &report);

struct PositionErrorReport {
    enum Type { Price = 0, Availability = 1, WrongItem = 2 };
    qint64 PositionId = 0;
    int ErrorType = Price;
    QString Comment;
};
// "#PITEMERRREP#", position ID, type, comment.
QStringList positionErrorReportItems(const PositionErrorReport &report);

// A report dialog's OK: queues the report under the account (setting 1100) with the typed
// address, and keeps a non-empty address in setting 1020 for the next report, both or neither:
// a failure rolls back what was written and throws DbError. The returned row is the one to
// upload at once.
QueuedReport submitErrorReport(SqliteConnection &db, SettingsStore &settings, const QString &email,
                               const QStringList &items);

} // namespace vexlo

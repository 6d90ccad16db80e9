/*
 * Replaces the publisher database with sample data drawn from a seed, deleting the old database
 * and package cache first. The steps follow their dependencies inside one transaction: the
 * category tree and vendors give the IDs that catalogue items need, and price positions then draw
 * on items, rates, city masks and list plans. IDs come from counters in memory, so later steps
 * look them up in maps and vectors without querying the database. The catalogue and each price
 * list start at package 1, and the file is switched to WAL once all is committed.
 */
#include "generator.h"

#include "catalog_names.h"
#include "offer_texts.h"
#include "price_file.h"
#include "publisher_db.h"
#include "random_source.h"

#include "db/sqlite_connection.h"
#include "text/comma_list.h"
#include "text/date_value.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

using namespace Qt::StringLiterals;

namespace vexlo::server {

namespace {

QString utf8(const char *text) {
    return QString::fromUtf8(text);
}

// An English name for the export's LEAF_SYN: the text itself when it is plain ASCII,
// otherwise the parent's name with a number.
QString englishName(const QString &text, const QString &fallback) {
    // One character outside ASCII is enough to reject the whole text. The fallback is returned
    // unchanged, without the lower-casing below.
    for (QChar c : text) {
        if (c.unicode() > 127)
            return fallback;
    }
    // For example, DDR3 "Pro" becomes ddr3-pro.
    QString out = text.toLower();
    out.replace(u' ', u'-').remove(u'"');
    return out;
}

// The unit written after "{1}" in a description pattern ("Gb" in "{1}Gb"), for the names of
// the fifth-level categories.
QString attributeUnit(const ProductKind &kind) {
    const QString pattern = utf8(kind.pattern);
    const qsizetype at = pattern.indexOf(u"{1}"_s);
    if (at < 0)
        return {};
    // Collects characters after the three of "{1}" up to a space, comma, slash or the next
    // placeholder: "{1}Gb, {2}" gives "Gb", and "{1} {2}" gives an empty unit.
    QString unit;
    for (qsizetype i = at + 3; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u' ' || c == u',' || c == u'/' || c == u'{')
            break;
        unit += c;
    }
    return unit;
}

struct TreeNode {
    int id = 0;
    int parent = 0; // index + 1 into the node list, 0 for a top-level node
    QString name;
    QString english;
    int order = 0;
};

// Collects the nodes in memory so that subtree lists can be computed before anything is inserted.
// A node's ID is its position plus one, which lets the other methods find a parent by index; nodes
// must not be removed or reordered.
class TreeBuilder {
public:
    // The parent must be 0 or an ID returned earlier, so a parent always precedes its children.
    int add(int parentIndex, const QString &name, const QString &english, int order) {
        TreeNode node;
        node.id = int(m_nodes.size()) + 1;
        node.parent = parentIndex;
        node.name = name;
        node.english = english;
        node.order = order;
        m_nodes.push_back(node);
        return node.id;
    }
    const std::vector<TreeNode> &nodes() const { return m_nodes; }

    // Each node's subtree (itself first, then its descendants in creation order).
    std::vector<QStringList> detailLists() const {
        std::vector<QStringList> lists(m_nodes.size());
        // Each node adds its ID to its own list and to those of all its ancestors. For a chain 1,
        // 2, 3 the lists become "1,2,3", "2,3" and "3"; a node comes first in its own list because
        // its descendants have higher IDs.
        for (const TreeNode &n : m_nodes) {
            for (int at = n.id; at != 0; at = m_nodes[std::size_t(at - 1)].parent)
                lists[std::size_t(at - 1)] << QString::number(n.id);
        }
        return lists;
    }

private:
    std::vector<TreeNode> m_nodes;
};

struct CatalogItem {
    int id = 0;
    int kind = 0;
    // The ID in pub_vendor, unlike draft.vendor, which is an index into the vendors of the item's
    // kind.
    int vendorId = 0;
    ProductDraft draft;
};

// One product row of a price list, held until sorting is done; it is then written as one position
// per price column. An itemId of 0 means the product is not from the catalogue, and a vendorId of
// 0 that no vendor is known.
struct Line {
    int section = 0;
    int itemId = 0;
    int vendorId = 0;
    int status = 0;
    int stock = 0;
    double usd = 0;
    QString partNumber;
    QString description;
    QString link;
};

// Takes the last rate on or before the day: upper_bound finds the first later day and one step
// back gives the answer. With no such rate, or an empty map, fixed values are returned.
double rateOn(const std::map<int, std::pair<double, double>> &rates, int day, bool euro) {
    auto it = rates.upper_bound(day);
    if (it == rates.begin())
        return euro ? 40.0 : 30.0;
    --it;
    return euro ? it->second.second : it->second.first;
}

} // namespace

GenerateSummary generateDataSet(const GenerateOptions &options) {
    // Checked before any file is removed, so a bad argument leaves the existing data set
    // untouched.
    if (options.positions < 1 || options.positions > 5'000'000)
        throw std::invalid_argument("positions out of range");
    const QDate date = options.date.isValid() ? options.date : QDate::currentDate();
    QDir().mkpath(options.dataDir);
    const QString path = publisherDbPath(options.dataDir);
    // SQLite's side files go together with the database, since a leftover log beside a new file of
    // the same name does not belong to it.
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(path + suffix);
    // Package numbers start again at 1, so cached files of the old data set could be taken for the
    // new packages.
    QDir(packageCacheDir(options.dataDir)).removeRecursively();

    SqliteConnection db(path);
    db.open(SqliteConnection::Access::ReadWriteCreate, SqliteConnection::Threading::SingleThread);
    // Nothing to protect while the file is being made: a failed run is simply run again.
    db.exec(u"PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-200000;"_s);
    createPublisherTables(db);
    createPublisherIndexes(db);
    // A single transaction spares a commit for every inserted row.
    db.exec(u"BEGIN"_s);

    RandomSource root(options.seed);
    // Each part draws from its own stream, so a change in how many numbers one part consumes does
    // not alter the others.
    RandomSource treeRng = root.fork(1), itemRng = root.fork(2), rateRng = root.fork(3),
                 supplierRng = root.fork(4), positionRng = root.fork(5);
    GenerateSummary summary;
    const auto &kinds = productKinds();

    // Category tree: group / kind / axis value [/ vendor [/ first attribute]].
    TreeBuilder tree;
    QHash<QString, int> groupIds;
    // Levels a kind does not have are stored as -1. The item insert below must build its key by
    // the same rule, or the lookup fails.
    std::map<std::tuple<int, int, int, int>, int> leafOf; // (kind, axis, vendor, attr1) -> ID
    QHash<QString, int> kindsInGroup;
    for (int k = 0; k < int(kinds.size()); ++k) {
        const ProductKind &kind = kinds[std::size_t(k)];
        const QString group = utf8(kind.group);
        // Several kinds can share a group, so its node is made when the name first appears and is
        // numbered in that order.
        if (!groupIds.contains(group))
            groupIds.insert(group,
                            tree.add(0, group, utf8(kind.groupEng), int(groupIds.size()) + 1));
        const int kindId =
            tree.add(groupIds.value(group), utf8(kind.name), utf8(kind.eng), ++kindsInGroup[group]);
        const QString unit = attributeUnit(kind);
        for (int a = 0; a < int(kind.axis.size()); ++a) {
            const QString axisName = utf8(kind.axis[std::size_t(a)]);
            const int axisId = tree.add(
                kindId, axisName,
                englishName(axisName, utf8(kind.eng) + u'-' + QString::number(a + 1)), a + 1);
            // The depth decides where a branch ends and which node takes items: the axis value
            // below 4, the vendor at 4, the first attribute from 5 on.
            if (kind.depth < 4) {
                leafOf[{k, a, -1, -1}] = axisId;
                continue;
            }
            for (int v = 0; v < int(kind.vendors.size()); ++v) {
                const QString vendor = utf8(kind.vendors[std::size_t(v)].name);
                const int vendorId = tree.add(axisId, vendor, englishName(vendor, vendor), v + 1);
                if (kind.depth < 5) {
                    leafOf[{k, a, v, -1}] = vendorId;
                    continue;
                }
                for (int t = 0; t < int(kind.attr1.size()); ++t) {
                    // The attribute value gets the unit from the pattern, so "8" with "Gb" makes
                    // the category "8Gb".
                    const QString value = utf8(kind.attr1[std::size_t(t)]) + unit;
                    leafOf[{k, a, v, t}] = tree.add(
                        vendorId, value,
                        utf8(kind.eng) + u'-' + englishName(value, QString::number(t + 1)), t + 1);
                }
            }
        }
    }
    {
        const auto details = tree.detailLists();
        auto insert =
            db.prepare(u"INSERT INTO pub_tree (ID, PID, NME, DETAILLIST, LEAF_SYN, ORDERID, PKG) "
                       "VALUES (?, ?, ?, ?, ?, ?, 1)"_s);
        for (const TreeNode &n : tree.nodes()) {
            insert.bind(1, n.id).bind(2, n.parent).bind(3, QStringView(n.name));
            // Node IDs start at 1 and the lists at index 0, hence the shift.
            insert.bind(4, QStringView(details[std::size_t(n.id - 1)].join(u',')));
            insert.bind(5, QStringView(n.english)).bind(6, n.order);
            insert.run();
            insert.reset();
        }
        summary.categories = int(tree.nodes().size());
    }
    (void)treeRng;

    // Vendors: every vendor name of every kind, once.
    QHash<QString, int> vendorIds;
    {
        auto insert = db.prepare(u"INSERT INTO pub_vendor (ID, NME, PKG) VALUES (?, ?, 1)"_s);
        for (const ProductKind &kind : kinds) {
            for (const VendorPattern &v : kind.vendors) {
                const QString name = utf8(v.name);
                if (vendorIds.contains(name))
                    continue;
                // Vendor IDs start at 1, which leaves 0 free for price lines without a known
                // vendor.
                const int id = int(vendorIds.size()) + 1;
                vendorIds.insert(name, id);
                insert.bind(1, id).bind(2, QStringView(name));
                insert.run();
                insert.reset();
            }
        }
        summary.vendors = int(vendorIds.size());
    }

    // Catalogue items.
    const int itemCount = std::max(60, options.positions / 4);
    // Kept for the price lists, which pick from it; the item with ID n is at index n - 1. The
    // count is a quarter of the requested positions but at least 60: 10000 positions give 2500
    // items, 100 give 60.
    std::vector<CatalogItem> items;
    items.reserve(std::size_t(itemCount));
    {
        auto insert =
            db.prepare(u"INSERT INTO pub_item (ID, TREEID, VENDORID, PN, DESCR, SEARCHSTR, LINK, "
                       "BASEUSD, KIND, PKG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"_s);
        for (int i = 1; i <= itemCount; ++i) {
            CatalogItem item;
            item.id = i;
            item.draft = drawProduct(itemRng);
            item.kind = item.draft.kind;
            const ProductKind &kind = kinds[std::size_t(item.kind)];
            item.vendorId =
                vendorIds.value(utf8(kind.vendors[std::size_t(item.draft.vendor)].name));
            // at() throws if the drawn product has no leaf, so the tree loops above must cover
            // each axis, vendor and attribute that drawProduct can choose.
            const int treeId =
                leafOf.at({item.kind, item.draft.axis, kind.depth >= 4 ? item.draft.vendor : -1,
                           kind.depth >= 5 ? item.draft.attr1 : -1});
            const QString link = itemRng.chance(0.6) ? productLink(item.draft) : QString();
            insert.bind(1, i).bind(2, treeId).bind(3, item.vendorId);
            insert.bind(4, QStringView(item.draft.partNumber))
                .bind(5, QStringView(item.draft.description));
            insert.bind(6, QStringView(searchString(item.draft))).bind(7, QStringView(link));
            insert.bind(8, item.draft.baseUsd).bind(9, item.kind);
            insert.run();
            insert.reset();
            // Moved only now, because the insert above still reads the draft's strings.
            items.push_back(std::move(item));
        }
        summary.items = itemCount;
    }

    // Sixty days of rates ending on the files' day.
    std::map<int, std::pair<double, double>> rates;
    {
        const int lastDay = dayNumber(date);
        // Start values of a random walk: the dollar at 29 to 31 and the euro at 1.33 to 1.42 times
        // that. They are not stored themselves, since the first day already applies a move.
        double usd = 29.0 + rateRng.uniform(0, 2);
        double eur = usd * rateRng.uniform(1.33, 1.42);
        auto insert =
            db.prepare(u"INSERT INTO pub_rate (DTE, USD, EUR, PKG) VALUES (?, ?, ?, 1)"_s);
        for (int day = lastDay - 59; day <= lastDay; ++day) {
            // Each day moves by at most 0.4 percent for the dollar and 0.5 for the euro. Rounding
            // to four decimals happens before the next step, so the walk continues from the stored
            // value: 30.12346 is kept as 30.1235.
            usd = std::round(usd * (1 + rateRng.uniform(-0.004, 0.004)) * 10000) / 10000;
            eur = std::round(eur * (1 + rateRng.uniform(-0.005, 0.005)) * 10000) / 10000;
            rates[day] = {usd, eur};
            insert.bind(1, day).bind(2, usd).bind(3, eur);
            insert.run();
            insert.reset();
        }
        summary.rateDays = 60;
    }

    // Suppliers, their price lists, price columns and file formats.
    struct ListPlan {
        int id = 0;
        // Zero-based index into the supplier names and city masks; the supplier's ID in the
        // database is one higher.
        int supplierIndex = 0;
        // 1 is roubles, 2 dollars and 3 euros, as the column headers and the price factor below
        // use it.
        int currency = 1;
        int columns = 1;
        std::vector<int> columnIds;
        // Relative share of the requested positions, meaningful only against the sum over all
        // lists.
        double weight = 1;
        QString label;
    };
    const auto &supplierList = supplierNames();
    // One more supplier for every 30000 positions, from 4 up to the number of names: 100000
    // positions give 7 if there are that many. The name list needs at least four entries, or the
    // bounds of clamp would cross.
    const int supplierCount =
        std::clamp(options.positions / 30000 + 4, 4, int(supplierList.size()));
    std::vector<ListPlan> lists;
    std::vector<int> cityMasks;
    {
        auto supplier =
            db.prepare(u"INSERT INTO pub_supplier (ID, NME, CITYMASK) VALUES (?, ?, ?)"_s);
        auto priceList = db.prepare(
            u"INSERT INTO pub_pricelist (ID, SUPPLIERID, INCATALOG, NME, PRICETYPE, PKG) "
            "VALUES (?, ?, ?, ?, ?, 1)"_s);
        auto column = db.prepare(
            u"INSERT INTO pub_pricecol (ID, PRICEID, DEFLT, NME, PKG) VALUES (?, ?, ?, ?, 1)"_s);
        auto format =
            db.prepare(u"INSERT INTO pub_format (ID, PRICEID, NME, HEADER, COLCOUNT, FIELDWIDTH, "
                       "CONVCURSE, PKG) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"_s);
        const auto &listNames = priceListNames();
        const auto &columnNames = priceColumnNames();
        int columnId = 0;
        for (int s = 0; s < supplierCount; ++s) {
            const QString name = utf8(supplierList[std::size_t(s)]);
            // Bit 0 is set for about 80 percent of suppliers, then one to three bits from 0 to 7
            // are added. Repeats are possible, so the mask has one to four bits and is never zero:
            // bit 0 with draws 3 and 3 gives 9.
            int mask = supplierRng.chance(0.8) ? 1 : 0;
            for (int extra = supplierRng.range(1, 3); extra > 0; --extra)
                mask |= 1 << supplierRng.range(0, 7);
            cityMasks.push_back(mask);
            supplier.bind(1, s + 1).bind(2, QStringView(name)).bind(3, mask);
            supplier.run();
            supplier.reset();
            // The first supplier has two lists and the second one, so both shapes are there.
            const int listCount = s == 0 ? 2 : s == 1 ? 1 : supplierRng.range(1, 3);
            int firstName = supplierRng.range(0, int(listNames.size()) - 1);
            for (int l = 0; l < listCount; ++l) {
                ListPlan plan;
                // Numbered across all suppliers; the same number also serves as the ID of the
                // list's format and of its first price file.
                plan.id = int(lists.size()) + 1;
                plan.supplierIndex = s;
                // Lists 1 to 3 always exist, two from the first supplier and one from the second,
                // so every currency occurs in every data set. Later lists draw theirs at 50, 35
                // and 15 percent.
                if (plan.id <= 3) {
                    plan.currency = plan.id;
                } else {
                    const double r = supplierRng.uniform();
                    plan.currency = r < 0.5 ? 1 : r < 0.85 ? 2 : 3;
                }
                // Lists 2 and 3 are fixed at two and three price columns for the same reason; the
                // others draw one, two or three at 60, 30 and 10 percent.
                if (plan.id == 2)
                    plan.columns = 2;
                else if (plan.id == 3)
                    plan.columns = 3;
                else {
                    const double r = supplierRng.uniform();
                    plan.columns = r < 0.6 ? 1 : r < 0.9 ? 2 : 3;
                }
                plan.weight = supplierRng.uniform(0.4, 1.6);
                // Several lists of one supplier take consecutive names from a random start,
                // wrapping at the end: with five names and start 4, three lists use 4, 0 and 1.
                const QString listName =
                    listCount == 1
                        ? utf8(listNames[0])
                        : utf8(listNames[std::size_t((firstName + l) % int(listNames.size()))]);
                plan.label = listCount == 1 ? name : name + u" ("_s + listName + u')';
                priceList.bind(1, plan.id).bind(2, s + 1).bind(3, supplierRng.chance(0.4) ? 1 : 0);
                priceList.bind(4, QStringView(listName)).bind(5, plan.currency);
                priceList.run();
                priceList.reset();
                const QString currencyText = plan.currency == 1   ? u"руб."_s
                                             : plan.currency == 2 ? u"$"_s
                                                                  : u"EUR"_s;
                // Header and widths must grow together, one entry per column. Three leading
                // fields, the price columns and two closing fields make COLCOUNT 7 for a list with
                // two prices.
                QStringList header{u"Код"_s, u"Артикул"_s, u"Наименование"_s};
                QStringList widths{u"70"_s, u"110"_s, u"420"_s};
                for (int c = 0; c < plan.columns; ++c) {
                    const QString colName = plan.columns == 1 ? utf8(columnNames[0])
                                                              : utf8(columnNames[std::size_t(c)]);
                    // Column IDs run on across all lists, and the plan remembers them because each
                    // position refers to its column. The first column is the default one.
                    plan.columnIds.push_back(++columnId);
                    column.bind(1, columnId)
                        .bind(2, plan.id)
                        .bind(3, c == 0 ? 1 : 0)
                        .bind(4, QStringView(colName));
                    column.run();
                    column.reset();
                    header << colName + u", "_s + currencyText;
                    widths << u"80"_s;
                }
                header << u"Наличие"_s << u"Гарантия"_s;
                widths << u"90"_s << u"60"_s;
                static const double markups[] = {0, 1, 1.5, 2, 3};
                // Rouble lists get 0 without a draw; the others pick one of the five values.
                const double conv = plan.currency == 1 ? 0 : markups[supplierRng.range(0, 4)];
                format.bind(1, plan.id)
                    .bind(2, plan.id)
                    .bind(3, QStringView(u"Формат "_s + QString::number(plan.id)));
                format.bind(4, QStringView(writeCommaList(header))).bind(5, int(header.size()));
                format.bind(6, QStringView(widths.join(u','))).bind(7, conv);
                format.run();
                format.reset();
                lists.push_back(plan);
            }
        }
        summary.suppliers = supplierCount;
        summary.priceLists = int(lists.size());
    }

    // Price files and their positions.
    {
        double totalWeight = 0;
        for (const ListPlan &p : lists)
            totalWeight += p.weight;
        std::vector<int> rows(lists.size());
        int assigned = 0;
        for (std::size_t i = 0; i < lists.size(); ++i) {
            // The share is cut to a whole number but is at least 1, so no list stays empty.
            rows[i] = std::max(1, int(double(options.positions) * lists[i].weight / totalWeight));
            assigned += rows[i];
        }
        // The last list takes what rounding left over: 1000 positions over three equal weights
        // give 333, 333 and 334. With fewer positions than lists, the minimum of one each makes
        // the total exceed the request.
        rows.back() = std::max(1, rows.back() + options.positions - assigned);

        auto file = db.prepare(
            u"INSERT INTO pub_pricefile (ID, FORMATID, PRICEID, PRICEDTE, DESCR, CURRENT, PKG) "
            "VALUES (?, ?, ?, ?, ?, 1, 1)"_s);
        auto position =
            db.prepare(u"INSERT INTO pub_position (ID, PRICEID, FILEID, ITEMID, ITVERID, PN, "
                       u"DESCR, ORPRICE, PRICETYPE, "
                       "STOCK, STATUSID, VENDCODE, LINK, VENDORID, LINEKEY, SECTION, PKG) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"_s);
        int positionId = 0;
        const int today = dayNumber(date);
        for (std::size_t i = 0; i < lists.size(); ++i) {
            const ListPlan &plan = lists[i];
            // A stream for each list, so the rows of one do not depend on how many numbers another
            // has used.
            RandomSource rng = positionRng.fork(std::uint64_t(plan.id));
            const double fileDate = toDateValue(date, QTime(rng.range(6, 9), rng.range(0, 59)));
            file.bind(1, plan.id).bind(2, plan.id).bind(3, plan.id).bind(4, fileDate);
            file.bind(5, QStringView(plan.label));
            file.run();
            file.reset();
            addPackage(db, plan.id, 1, fileDate);

            // Rounded up, because a line yields one position per price column. Ten rows in three
            // columns need four lines, the last of which gets only one price.
            const int lineCount = (rows[i] + plan.columns - 1) / plan.columns;
            std::vector<Line> lines(static_cast<std::size_t>(lineCount));
            const int mask = cityMasks[std::size_t(plan.supplierIndex)];
            for (Line &line : lines) {
                ProductDraft draft;
                // About 85 percent of lines sell a catalogue item, and one item may occur more
                // than once. The rest are new products with itemId 0, of which about 70 percent
                // still name their vendor.
                if (rng.chance(0.85)) {
                    const CatalogItem &item = items[std::size_t(rng.range(0, itemCount - 1))];
                    draft = item.draft;
                    line.itemId = item.id;
                    line.vendorId = item.vendorId;
                } else {
                    draft = drawProduct(rng);
                    const ProductKind &kind = kinds[std::size_t(draft.kind)];
                    line.vendorId =
                        rng.chance(0.7)
                            ? vendorIds.value(utf8(kind.vendors[std::size_t(draft.vendor)].name))
                            : 0;
                }
                line.section = draft.kind;
                const double r = rng.uniform();
                // About 93 percent of lines have status 0, 3 percent status 1, 2.5 percent status
                // 2 and 1.5 percent status 3.
                line.status = r < 0.93 ? 0 : r < 0.96 ? 1 : r < 0.985 ? 2 : 3;
                line.stock = drawStockCode(rng, mask);
                // The price is 3 to 18 percent above the base, then cut by 20 percent for status 2
                // and 30 for status 3: base 100 with 1.10 and status 2 gives 88.
                line.usd = draft.baseUsd * rng.uniform(1.03, 1.18) *
                           (line.status == 2   ? 0.8
                            : line.status == 3 ? 0.7
                                               : 1.0);
                line.partNumber = draft.partNumber;
                line.description = supplierDescription(rng, draft.description, line.status);
                line.link = rng.chance(0.3) ? productLink(draft) : QString();
            }
            // Sorting comes before the numbering below, so IDs and line keys follow the order of
            // the file. The stable sort keeps equal lines in the order drawn, which keeps the
            // result repeatable.
            std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
                return a.section != b.section ? a.section < b.section
                                              : a.description < b.description;
            });
            const double usdRate = rateOn(rates, today, false);
            const double eurRate = rateOn(rates, today, true);
            // Turns dollars into the list's currency. At rates of 30 and 40, ten dollars become
            // 300 roubles, 10 dollars or 7.5 euros.
            const double factor = plan.currency == 1   ? usdRate
                                  : plan.currency == 2 ? 1.0
                                                       : usdRate / eurRate;
            int left = rows[i];
            for (const Line &line : lines) {
                // All price columns of a line share this key, the ID of its first position. After
                // position 6, a line with three prices has key 7 and positions 7, 8 and 9, and the
                // next line has key 10.
                const int lineKey = positionId + 1;
                // The remainders keep both prefix characters within A to Z. Supplier index 0, list
                // 1 and key 7 give "AL-000007".
                const QString vendCode = QString::asprintf(
                    "%c%c-%06d", 'A' + plan.supplierIndex % 26, 'K' + plan.id % 16, lineKey);
                // left counts the rows still owed to the list and can stop the last line before
                // all its columns are filled.
                for (int c = 0; c < plan.columns && left > 0; ++c, --left) {
                    // Each further column is 2.5 percent of the first price cheaper, so 100 is
                    // followed by 97.50 and 95.00.
                    const double price =
                        std::round(line.usd * factor * (1 - 0.025 * c) * 100) / 100;
                    position.bind(1, ++positionId)
                        .bind(2, plan.id)
                        .bind(3, plan.id)
                        .bind(4, line.itemId);
                    // ITVERID receives the ID of the price column this position belongs to.
                    position.bind(5, plan.columnIds[std::size_t(c)])
                        .bind(6, QStringView(line.partNumber));
                    position.bind(7, QStringView(line.description))
                        .bind(8, price)
                        .bind(9, plan.currency);
                    position.bind(10, line.stock)
                        .bind(11, line.status)
                        .bind(12, QStringView(vendCode));
                    position.bind(13, QStringView(line.link))
                        .bind(14, line.vendorId)
                        .bind(15, lineKey);
                    position.bind(16, line.section);
                    position.run();
                    position.reset();
                }
            }
            // Called after the loop, when all positions of this file are in the table.
            publishFileLines(db, plan.id, plan.id);
        }
        // The number actually written, which can differ from the requested one stored under
        // "positions" below.
        summary.positions = positionId;
    }

    // Dated 05:00, before the earliest price file, which is stamped at 06:00 or later.
    addPackage(db, kCatalogScope, 1, toDateValue(date, QTime(5, 0)));
    setMetaValue(db, u"seed"_s, QString::number(options.seed));
    setMetaValue(db, u"day"_s, date.toString(Qt::ISODate));
    setMetaValue(db, u"positions"_s, QString::number(options.positions));
    {
        auto count = db.prepare(u"SELECT COUNT(*) FROM pub_fileline"_s);
        count.step();
        summary.fileLines = count.columnInt(0);
    }
    db.exec(u"COMMIT"_s);
    // SQLite cannot switch to WAL inside a transaction, so this follows the commit. The mode is
    // stored in the database file and therefore holds for the server's later connections.
    db.exec(u"PRAGMA journal_mode=WAL"_s);
    return summary;
}

} // namespace vexlo::server

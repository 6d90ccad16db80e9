/*
 * Writes the columns' state as a flat list of KEY:VALUE entries and reads it back. The format
 * depends on order: an N entry names a column, and the entries after it belong to that column
 * until the next N. Loading takes out the entries it applies, so several grids with different
 * prefixes can share one list, each picking its own.
 */
#include "grid_layout.h"

#include "text/comma_list.h"

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

QString boolText(bool value) {
    return value ? u"-1"_s : u"0"_s;
}

int intOrZero(QStringView text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

void saveLayoutEntries(QStringList &entries, const QString &prefix, const GridColumns &columns) {
    for (int position = 0; position < columns.count(); ++position) {
        const GridColumn &column = columns[columns.columnAt(position)];
        if (!column.customizable)
            continue;
        // The name has to come first, since loading applies the other entries to the column named
        // last.
        entries << prefix + u"N:"_s + column.name;
        if (column.visible) {
            entries << prefix + u"GI:"_s + QString::number(column.groupIndex);
            // The position counts all columns, including those skipped here as not customizable.
            entries << prefix + u"I:"_s + QString::number(position);
            entries << prefix + u"SI:"_s + QString::number(column.sortIndex);
            // The enum's number is stored as it is, while loading reads 1 as ascending and 2 as
            // descending, so renumbering the enum would change what stored layouts mean.
            entries << prefix + u"SO:"_s + QString::number(int(column.sortOrder));
        }
        entries << prefix + u"V:"_s + boolText(column.visible);
        if (column.resizable)
            entries << prefix + u"W:"_s + QString::number(column.width);
    }
}

void loadLayoutEntries(QStringList &entries, const QString &prefix, GridColumns &columns) {
    int current = -1;
    // The index moves on only past entries that stay; removing one brings the next to the same
    // place.
    for (qsizetype i = 0; i < entries.size();) {
        const QString &entry = entries.at(i);
        // Only the first colon separates, so "N:a:b" names the column "a:b". Key and value are
        // views into the entry and must not be used once it is removed.
        const qsizetype colon = entry.indexOf(u':');
        const QStringView key = colon < 0 ? QStringView(entry) : QStringView(entry).left(colon);
        const QStringView value = colon < 0 ? QStringView() : QStringView(entry).mid(colon + 1);
        // Another prefix leaves the current column as it is, so foreign entries may stand in
        // between. With the prefix "G1" the key "G1N" becomes "N"; with an empty prefix it stays
        // "G1N", which is no known name, and the entry is kept.
        if (colon < 0 || !key.startsWith(prefix)) {
            ++i;
            continue;
        }
        const QStringView name = key.mid(prefix.size());
        if (name == u"N") {
            current = columns.indexOf(value);
            entries.removeAt(i);
            continue;
        }
        const bool known = name == u"GI" || name == u"I" || name == u"SI" || name == u"SO" ||
                           name == u"V" || name == u"W";
        if (!known || current < 0) {
            ++i;
            continue;
        }
        GridColumn &column = columns[current];
        if (name == u"GI") {
            column.groupIndex = intOrZero(value);
        } else if (name == u"I") {
            columns.moveColumn(current, intOrZero(value));
        } else if (name == u"SI") {
            column.sortIndex = intOrZero(value);
        } else if (name == u"SO") {
            const int order = intOrZero(value);
            column.sortOrder = order == 1   ? GridSortOrder::Ascending
                               : order == 2 ? GridSortOrder::Descending
                                            : GridSortOrder::None;
        } else if (name == u"V") {
            bool ok = false;
            const int visible = value.trimmed().toInt(&ok);
            // Any number but 0 shows the column, so both -1 and 1 do; an unreadable value shows it
            // too.
            column.visible = !ok || visible != 0;
        } else {
            column.width = intOrZero(value);
        }
        entries.removeAt(i);
    }
}

QString saveGridLayout(const GridColumns &columns) {
    QStringList entries;
    saveLayoutEntries(entries, QString(), columns);
    return writeCommaList(entries);
}

void loadGridLayout(GridColumns &columns, const QString &text) {
    QStringList entries = parseCommaList(text);
    // Entries left over are dropped with the local list; a column the text does not name gets no
    // values from it.
    loadLayoutEntries(entries, QString(), columns);
}

} // namespace vexlo

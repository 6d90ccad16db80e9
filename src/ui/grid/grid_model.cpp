/*
 * Turns the grid's records into the rows of a table view: filtered, sorted, and with a detail row
 * under each expanded record. rebuild() derives three lists that must agree: the shown records in
 * order, the rows with their detail rows, and the row of each record. Filters, text sorting and
 * the search read per-column indexes of distinct texts, cached by the data's revision; these may
 * be built elsewhere and installed beforehand, and are otherwise built on first use. Changes to
 * records or filters reach the rows only with the next rebuild().
 */
#include "grid_model.h"

#include "grid_text.h"

#include <algorithm>
#include <limits>

namespace vexlo {

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

// The cached indexes are keyed by column number, so they cannot outlive a change of columns. Every
// column gets a filter slot, which the filter methods rely on for their range checks. The model
// has no rows afterwards until rebuild() runs.
void GridModel::resetDataColumns() {
    beginResetModel();
    m_textIndexes.clear();
    m_data.setColumnTypes(m_columns.types());
    m_filters.assign(size_t(m_columns.count()), std::nullopt);
    m_expanded.clear();
    m_shown.clear();
    m_rows.clear();
    m_rowOfRecord.clear();
    endResetModel();
}

// Returns the old data. The new data's revision is carried on from the old one's because cached
// indexes are recognised by revision: two sets of equal size and equal revision would otherwise
// share texts. The rows still refer to the old records until rebuild() or showNothing().
GridData GridModel::swapData(GridData data) {
    data.continueRevisionAfter(m_data.revision());
    std::swap(m_data, data);
    return data;
}

void GridModel::removeRecord(int record) {
    if (record < 0 || record >= m_data.recordCount())
        return;
    // Compared with the count before the removal, so this has to come first. Flags {0, 0, 1}
    // become {0, 1} when record 0 goes, and the expanded state stays with its record, now number
    // 1. The row lists keep the old numbers until rebuild().
    if (m_expanded.size() == size_t(m_data.recordCount()))
        m_expanded.erase(m_expanded.begin() + record);
    m_data.removeRecord(record);
}

namespace {

bool isTextType(GridValueType type) {
    return type == GridValueType::String || type == GridValueType::Other;
}

} // namespace

// The one place that picks the order of a column's filter texts. The request, the filter list and
// the filtering itself all use it, so an index installed for one is found by the others.
GridTextOrder GridModel::filterOrder(int column) const {
    const GridColumn &col = m_columns[column];
    return col.sortByDisplayText || isTextType(col.type) ? GridTextOrder::Text
                                                         : GridTextOrder::Value;
}

// Sources that give the same texts share one index.
GridTextSource GridModel::sharedSource(int column, GridTextSource source) const {
    const GridColumn &col = m_columns[column];
    // The tests build on each other in this order: a text column with neither filterText nor
    // displayText goes from Filter to Display to Value in one call.
    if (source == GridTextSource::Filter && !col.filterText)
        source = GridTextSource::Display;
    if (source == GridTextSource::Display && !col.displayText && isTextType(col.type))
        source = GridTextSource::Value;
    return source;
}

// Names the indexes that would have to be built for `wanted`, without building them. Columns out
// of range are dropped, and requests that come down to the same index are listed once.
std::vector<GridTextRequest>
GridModel::missingTextIndexes(const std::vector<GridTextRequest> &wanted) const {
    std::vector<GridTextRequest> missing;
    const quint64 revision = m_data.revision();
    const size_t records = size_t(m_data.recordCount());
    // An index counts as current only if it was made at this revision and has an id for every
    // record.
    auto current = [&](int column, GridTextSource source, GridTextOrder order) {
        const auto it = m_textIndexes.find({column, int(source), int(order)});
        return it != m_textIndexes.end() && it->second.revision == revision &&
               it->second.index.ids.size() == records;
    };
    for (GridTextRequest request : wanted) {
        if (request.column < 0 || request.column >= m_columns.count())
            continue;
        request.source = sharedSource(request.column, request.source);
        // A request for order of appearance needs only the distinct texts, so an index in any
        // order satisfies it.
        const bool have =
            request.order == GridTextOrder::Appearance
                ? current(request.column, request.source, GridTextOrder::Text) ||
                      current(request.column, request.source, GridTextOrder::Value) ||
                      current(request.column, request.source, GridTextOrder::Appearance)
                : current(request.column, request.source, request.order);
        // Compared after the source was reduced, so a Filter and a Display request for a column
        // without filterText merge into one if their orders agree.
        const bool listed = std::any_of(missing.begin(), missing.end(), [&](const auto &m) {
            return m.column == request.column && m.source == request.source &&
                   m.order == request.order;
        });
        if (!have && !listed)
            missing.push_back(request);
    }
    return missing;
}

void GridModel::installTextIndex(const GridTextRequest &request, GridTextIndex index,
                                 quint64 revision) {
    // The data changed while the index was being made, so its ids may belong to other records; it
    // is dropped and textIndex() builds a new one when needed.
    if (revision != m_data.revision())
        return;
    // Stored under the reduced source, the key under which textIndex() looks it up.
    CachedIndex &cached = m_textIndexes[{
        request.column, int(sharedSource(request.column, request.source)), int(request.order)}];
    cached.index = std::move(index);
    cached.revision = revision;
}

// Has to ask for what sortedAndFiltered() and sortKeys() read. An index left out here is not lost
// but gets built inside rebuild(), on the thread that calls it. Columns sorted by number need
// none.
std::vector<GridTextRequest> GridModel::rebuildTextRequests() const {
    std::vector<GridTextRequest> requests;
    for (int c = 0; c < int(m_filters.size()); ++c) {
        if (m_filters[size_t(c)])
            requests.push_back(filterListRequest(c));
    }
    for (int c : m_columns.sortColumns()) {
        const GridColumn &col = m_columns[c];
        if (col.sortByDisplayText)
            requests.push_back({c, GridTextSource::Display, GridTextOrder::Text});
        else if (isTextType(col.type))
            requests.push_back({c, GridTextSource::Value, GridTextOrder::Text});
    }
    return requests;
}

// The search only looks through distinct texts, so their order does not matter and the cheapest
// request will do.
std::vector<GridTextRequest> GridModel::findTextRequests() const {
    std::vector<GridTextRequest> requests;
    for (int c : m_columns.visibleInOrder())
        requests.push_back({c, GridTextSource::Display, GridTextOrder::Appearance});
    return requests;
}

GridTextRequest GridModel::filterListRequest(int column) const {
    return {column, GridTextSource::Filter, filterOrder(column)};
}

// Clears the rows only: data, filters, expanded flags and cached indexes stay, and rebuild()
// brings the rows back.
void GridModel::showNothing() {
    beginResetModel();
    m_shown.clear();
    m_rows.clear();
    m_rowOfRecord.clear();
    endResetModel();
}

// Returns a reference into the cache. Callers keep pointers to one index while they ask for the
// next, so the container must not move its entries when it grows. The reference holds the old
// texts once the data changes.
const GridTextIndex &GridModel::textIndex(int column, GridTextSource source,
                                          GridTextOrder order) const {
    source = sharedSource(column, source);
    const quint64 revision = m_data.revision();
    if (order == GridTextOrder::Appearance) {
        // Any order serves.
        for (int o : {int(GridTextOrder::Text), int(GridTextOrder::Value)}) {
            const auto it = m_textIndexes.find({column, int(source), o});
            if (it != m_textIndexes.end() && it->second.revision == revision)
                return it->second.index;
        }
    }
    CachedIndex &cached = m_textIndexes[{column, int(source), int(order)}];
    // A newly added entry has no ids, so the size test gets it built even if its revision happens
    // to match.
    if (cached.revision != revision || cached.index.ids.size() != size_t(m_data.recordCount())) {
        cached.index = buildGridTextIndex(m_columns, m_data, column, source, order);
        cached.revision = revision;
    }
    return cached.index;
}

// Gives each record a number that sorts as its cell does. For text it is the place of the text in
// the column's ordered list: "b", "a", "b" gives 1, 0, 1, so equal texts tie and no strings are
// compared during the sort.
std::vector<double> GridModel::sortKeys(int column) const {
    const GridColumn &col = m_columns[column];
    const int count = m_data.recordCount();
    std::vector<double> keys(static_cast<size_t>(count));
    if (col.sortByDisplayText || isTextType(col.type)) {
        const GridTextIndex &index = textIndex(
            column, col.sortByDisplayText ? GridTextSource::Display : GridTextSource::Value,
            GridTextOrder::Text);
        for (int r = 0; r < count; ++r)
            keys[size_t(r)] = index.ids[size_t(r)];
        return keys;
    }
    for (int r = 0; r < count; ++r) {
        // Null sorts below every number: first in ascending order, last in descending.
        keys[size_t(r)] = m_data.isNull(r, column) ? -std::numeric_limits<double>::infinity()
                                                   : m_data.number(r, column);
    }
    return keys;
}

// Returns record numbers. They are collected in record order and sorted stably, so records with
// equal keys stay in that order.
std::vector<int> GridModel::sortedAndFiltered() const {
    const int count = m_data.recordCount();
    std::vector<int> records;
    records.reserve(size_t(count));

    // A filter keeps the records whose filter text has the filter's place in the column's
    // list of texts; a text the list lacks keeps none.
    std::vector<std::pair<const std::vector<int> *, int>> filters;
    for (int c = 0; c < int(m_filters.size()); ++c) {
        if (!m_filters[size_t(c)])
            continue;
        const GridTextIndex &index = textIndex(c, GridTextSource::Filter, filterOrder(c));
        // With the texts {"A", "B"} and the filter "B" the wanted id is 1, and the loop over the
        // records compares only integers.
        filters.emplace_back(&index.ids, int(index.texts.indexOf(*m_filters[size_t(c)])));
        // One filter that nothing can match empties the result, whatever the others say.
        if (filters.back().second < 0)
            return records;
    }
    for (int r = 0; r < count; ++r) {
        bool pass = true;
        for (const auto &[ids, wanted] : filters) {
            if ((*ids)[size_t(r)] != wanted) {
                pass = false;
                break;
            }
        }
        if (pass)
            records.push_back(r);
    }

    const std::vector<int> sortColumns = m_columns.sortColumns();
    if (sortColumns.empty())
        return records;

    // One key per record and sort column, made before sorting, so a comparison reads numbers.
    if (sortColumns.size() == 1) {
        const std::vector<double> keys = sortKeys(sortColumns.front());
        const bool descending =
            m_columns[sortColumns.front()].sortOrder == GridSortOrder::Descending;
        std::vector<std::pair<double, int>> pairs;
        pairs.reserve(records.size());
        // Descending order negates the key instead of reversing the result, so ties keep their
        // record order: keys 3, 1, 3 become -3, -1, -3 and give the records 0, 2, 1.
        for (int r : records)
            pairs.emplace_back(descending ? -keys[size_t(r)] : keys[size_t(r)], r);
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < pairs.size(); ++i)
            records[i] = pairs[i].second;
        return records;
    }
    struct SortKeys {
        bool descending = false;
        std::vector<double> values;
    };
    std::vector<SortKeys> keys;
    for (int c : sortColumns)
        keys.push_back({m_columns[c].sortOrder == GridSortOrder::Descending, sortKeys(c)});
    // The first sort column whose keys differ decides. Descending swaps the comparison, and equal
    // records compare as equal, as a stable sort requires.
    std::stable_sort(records.begin(), records.end(), [&keys](int a, int b) {
        for (const SortKeys &key : keys) {
            const double x = key.values[size_t(a)];
            const double y = key.values[size_t(b)];
            if (x != y)
                return key.descending ? y < x : x < y;
        }
        return false;
    });
    return records;
}

// Both `from` and the result are places in m_shown, which leaves out detail rows, so they are not
// model rows. The search starts one step after `from`, wraps around, and looks at `from` itself
// last. It returns -1 for an empty text, no shown records or no match.
int GridModel::findRow(int from, const GridFindOptions &options) const {
    const int n = int(m_shown.size());
    if (n == 0 || options.text.isEmpty())
        return -1;
    if (from < 0 || from >= n)
        from = options.down ? n - 1 : 0; // the first step lands on the first or last row
    const int step = options.down ? 1 : -1;
    // The second modulo keeps the place from going negative: going up from 0 with 5 rows, (-1 % 5
    // + 5) % 5 is 4. At i = n it is `from` again.
    auto position = [&](int i) { return ((from + i * step) % n + n) % n; };

    const std::vector<int> visible = m_columns.visibleInOrder();
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Each column's distinct texts are looked at once for `part`; the records then only read
    // whether theirs matched. `whole` asks for `part` between blanks or cell ends.
    using ColumnMatches = std::vector<std::pair<const std::vector<int> *, std::vector<char>>>;
    auto matchColumns = [&](const QString &part, bool whole) {
        ColumnMatches columns;
        // Blanks around both sides let one substring test find whole words at a cell's ends too: "
        // car " is in " red car " but not in " cart ".
        const QString word = u' ' + part + u' ';
        for (int c : visible) {
            const GridTextIndex &index =
                textIndex(c, GridTextSource::Display, GridTextOrder::Appearance);
            std::vector<char> matches(size_t(index.texts.size()), 0);
            bool any = false;
            for (qsizetype t = 0; t < index.texts.size(); ++t) {
                const QString &text = index.texts[t];
                const bool match =
                    whole ? (u' ' + text + u' ').contains(word, cs) : text.contains(part, cs);
                matches[size_t(t)] = match ? 1 : 0;
                any = any || match;
            }
            // Columns without a match are left out, so an empty result means that no record can
            // match and the caller may stop before looking at rows.
            if (any)
                columns.emplace_back(&index.ids, std::move(matches));
        }
        return columns;
    };
    auto anyColumn = [](const ColumnMatches &columns, int record) {
        for (const auto &[ids, matches] : columns) {
            if (matches[size_t((*ids)[size_t(record)])])
                return true;
        }
        return false;
    };

    if (!options.text.contains(u' ')) {
        // Without a blank the text lies within one cell.
        const ColumnMatches columns = matchColumns(options.text, options.wholeWord);
        if (columns.empty())
            return -1;
        for (int i = 1; i <= n; ++i) {
            if (anyColumn(columns, m_shown[size_t(position(i))]))
                return position(i);
        }
        return -1;
    }
    // A text with a blank may run over from one cell into the next, but each of its runs
    // without a blank lies within one cell: the longest of them picks the rows worth putting
    // together.
    QString longest;
    // A text made only of blanks has no such run; `longest` then stays empty and every shown
    // record is put together and tested.
    for (const QString &part : options.text.split(u' ', Qt::SkipEmptyParts)) {
        if (part.size() > longest.size())
            longest = part;
    }
    ColumnMatches candidates;
    if (!longest.isEmpty()) {
        // The whole-word option is not applied here: this step may let too many rows through but
        // must not lose one, and gridFindMatches decides.
        candidates = matchColumns(longest, false);
        if (candidates.empty())
            return -1;
    }
    std::vector<const GridTextIndex *> indexes;
    for (int c : visible)
        indexes.push_back(&textIndex(c, GridTextSource::Display, GridTextOrder::Appearance));
    for (int i = 1; i <= n; ++i) {
        const int record = m_shown[size_t(position(i))];
        if (!longest.isEmpty() && !anyColumn(candidates, record))
            continue;
        // Cells are joined by one blank in the visible order, so "red" and "car" give "  red car "
        // and a text may run from one cell into the next.
        QString text = QStringLiteral(" ");
        for (const GridTextIndex *index : indexes)
            text += u' ' + index->texts[index->ids[size_t(record)]];
        text += u' ';
        if (gridFindMatches(text, options))
            return position(i);
    }
    return -1;
}

// Must follow every change of records, filters or sort order. All three lists are made inside one
// model reset, so a view does not see them disagree.
void GridModel::rebuild() {
    beginResetModel();
    // Flags added here are 0, so records beyond the old count start collapsed.
    if (m_expanded.size() != size_t(m_data.recordCount()))
        m_expanded.resize(size_t(m_data.recordCount()), 0);
    m_shown = sortedAndFiltered();
    m_rows.clear();
    m_rows.reserve(m_shown.size());
    // Records that a filter hides keep -1.
    m_rowOfRecord.assign(size_t(m_data.recordCount()), -1);
    for (int record : m_shown) {
        m_rowOfRecord[size_t(record)] = int(m_rows.size());
        m_rows.push_back(record);
        // A detail row is stored as -(record + 1), so record 4 gives -5. The extra 1 lets record 0
        // have a detail row, as -0 would be 0 again.
        if (m_hasDetailLevel && m_expanded[size_t(record)])
            m_rows.push_back(-(record + 1));
    }
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_columns.count();
}

// Gives -1 for a detail row as well as for a row out of range; detailRecordOfRow() does the
// reverse.
int GridModel::recordOfRow(int row) const {
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    const int value = m_rows[size_t(row)];
    return value >= 0 ? value : -1;
}

int GridModel::detailRecordOfRow(int row) const {
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    const int value = m_rows[size_t(row)];
    // Undoes the coding: -5 gives -(-5) - 1 = 4.
    return value < 0 ? -value - 1 : -1;
}

int GridModel::rowOfRecord(int record) const {
    if (record < 0 || record >= int(m_rowOfRecord.size()))
        return -1;
    return m_rowOfRecord[size_t(record)];
}

int GridModel::detailRowOfRecord(int record) const {
    const int row = rowOfRecord(record);
    if (row < 0 || row + 1 >= int(m_rows.size()))
        return -1;
    // A detail row stands directly below its record, so only the next row needs a look.
    return m_rows[size_t(row + 1)] == -(record + 1) ? row + 1 : -1;
}

QVariant GridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const int record = recordOfRow(row);
    // These two roles are answered before the record test because they must work on detail rows
    // too; for other roles a detail row gives no value.
    if (role == DetailRecordRole)
        return detailRecordOfRow(row);
    if (role == RecordRole)
        return record;
    if (record < 0 || column >= m_columns.count())
        return QVariant();
    const GridColumn &col = m_columns[column];
    switch (role) {
    case Qt::DisplayRole:
        return gridDisplayText(m_columns, m_data, record, column, m_textMode);
    case Qt::EditRole:
        return col.editText ? col.editText(GridCell{m_data, record, column, false})
                            : m_data.plainText(record, column);
    case Qt::ToolTipRole: {
        // A column with a hint of its own shows that or nothing; it does not fall back to the full
        // text.
        if (col.hint) {
            const QString hint = gridHintText(m_columns, m_data, record, column);
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        if (!m_fullTextHints)
            return QVariant();
        // Asks for the text outside text mode, whatever mode the cells are drawn in.
        const QString text = gridDisplayText(m_columns, m_data, record, column, false);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.alignment);
    case GlyphRole:
        // -1 stands for no glyph; in text mode no column has one.
        if (!col.glyph || m_textMode)
            return -1;
        return col.glyph(GridCell{m_data, record, column, false});
    case LinkRole:
        return col.link ? col.link(GridCell{m_data, record, column, false}) : QString();
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.count())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].caption;
    if (role == Qt::ToolTipRole)
        return m_columns[section].caption;
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Detail rows are enabled but cannot be selected or edited.
    if (recordOfRow(index.row()) < 0)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int record = recordOfRow(index.row());
    if (index.column() < m_columns.count()) {
        const GridColumn &col = m_columns[index.column()];
        if (col.editable && col.editable(GridCell{m_data, record, index.column(), false}))
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The model does not store the value itself. The handler gets the record number rather than
    // the row, since rows shift with sorting and expanding.
    if (m_editHandler)
        m_editHandler(recordOfRow(index.row()), index.column(), value.toString());
    return true;
}

void GridModel::setTextMode(bool on) {
    if (m_textMode == on)
        return;
    m_textMode = on;
    // The mode changes cell contents but not the rows, so a change notice is enough and no reset
    // is needed. Without rows there are no valid indexes to name.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool GridModel::isExpanded(int record) const {
    return record >= 0 && record < int(m_expanded.size()) && m_expanded[size_t(record)];
}

// Inserts or removes the single detail row instead of resetting the model, so a view can keep its
// selection and place. For a record that is hidden, or while there is no detail level, only the
// flag changes, and a later rebuild() takes it into account.
void GridModel::setExpandedFlag(int record, bool expanded) {
    if (record < 0 || record >= m_data.recordCount())
        return;
    if (m_expanded.size() != size_t(m_data.recordCount()))
        m_expanded.resize(size_t(m_data.recordCount()), 0);
    if (bool(m_expanded[size_t(record)]) == expanded)
        return;
    m_expanded[size_t(record)] = expanded ? 1 : 0;
    const int row = rowOfRecord(record);
    if (!m_hasDetailLevel || row < 0)
        return;
    const int detailRow = row + 1;
    if (expanded) {
        beginInsertRows(QModelIndex(), detailRow, detailRow);
        m_rows.insert(m_rows.begin() + detailRow, -(record + 1));
    } else {
        // Tested before the removal is announced, because a begun removal has to be carried out.
        if (detailRowOfRecord(record) != detailRow)
            return;
        beginRemoveRows(QModelIndex(), detailRow, detailRow);
        m_rows.erase(m_rows.begin() + detailRow);
    }
    // Every record shown below moves by one row.
    const int shift = expanded ? 1 : -1;
    // Expanding record 0 turns the rows {0, 1, 2} into {0, -1, 1, 2}, so records 1 and 2 move to
    // rows 2 and 3; the negative entry is skipped. This is done before the end call, after which
    // views may ask for rows again.
    for (size_t r = size_t(detailRow); r < m_rows.size(); ++r) {
        if (m_rows[r] >= 0)
            m_rowOfRecord[size_t(m_rows[r])] += shift;
    }
    if (expanded)
        endInsertRows();
    else
        endRemoveRows();
}

// In record order, and including records that a filter hides at the moment.
std::vector<int> GridModel::expandedRecords() const {
    std::vector<int> result;
    for (size_t r = 0; r < m_expanded.size(); ++r) {
        if (m_expanded[r])
            result.push_back(int(r));
    }
    return result;
}

// Only remembers the text; the rows change with the next rebuild(). An empty text is a filter too,
// unlike a slot without a value. A column out of range is ignored.
void GridModel::setColumnFilter(int column, const QString &text) {
    if (column >= 0 && column < int(m_filters.size()))
        m_filters[size_t(column)] = text;
}

void GridModel::clearColumnFilter(int column) {
    if (column >= 0 && column < int(m_filters.size()))
        m_filters[size_t(column)].reset();
}

void GridModel::clearFilters() {
    for (auto &filter : m_filters)
        filter.reset();
}

std::optional<QString> GridModel::columnFilter(int column) const {
    if (column < 0 || column >= int(m_filters.size()))
        return std::nullopt;
    return m_filters[size_t(column)];
}

QStringList GridModel::filterTexts(int column) const {
    if (column < 0 || column >= m_columns.count())
        return {};
    // The list comes from all records, not only the shown ones, so it does not shrink when this or
    // another column is filtered.
    return textIndex(column, GridTextSource::Filter, filterOrder(column)).texts;
}

} // namespace vexlo

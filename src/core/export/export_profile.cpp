/*
 * Turns the stored text of an export profile into a TExportProfile and back, and carries its
 * values to and from TExportControls. Loading runs decodeExportProfile and then
 * applyExportProfile; saving runs exportProfileFromControls and then encodeExportProfile. The
 * optionals carry the difference between an absent key and a present but empty one along that
 * path. Grids and lists sit as comma lists inside key-value entries, so the field order and group
 * size of an encode function must match those of its decode function.
 */
#include "export_profile.h"

#include "display/display_texts.h"
#include "export_numbers.h"
#include "text/comma_list.h"
#include "text/key_value_list.h"
#include "text/lenient_number.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Unreadable numbers of a stored profile read as 0, unreadable booleans as false.
int readInt(QStringView text) {
    bool ok = false;
    // toInt also fails outside the int range, so 3000000000 reads as 0 and not as a wrapped
    // number.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

qint64 readInt64(QStringView text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

bool readBool(QStringView text) {
    // Any nonzero integer counts as true, so both the -1 that boolText writes and a plain 1 are
    // accepted; the word "true" is no integer and gives false.
    return readInt64(text) != 0;
}

QString boolText(bool value) {
    return value ? u"-1"_s : u"0"_s;
}

const QString kLeft = u"По левому краю"_s;

} // namespace

// The position is the style's index: applyExportProfile replaces by position and fillExportRequest
// copies positions 0 to 7, so reordering entries would give rows another row's look.
// TExportControls starts with this vector, so its length also limits how many stored styles are
// taken.
std::vector<TExportRowStyleDef> defaultRowStyles() {
    return {
        {u"Позиция"_s, u"Tahoma"_s, 8, 0, 16119285},
        {u"Заголовок"_s, u"Tahoma"_s, 9, 16777215, 14464924},
        {u"Категория уровень 1"_s, u"Tahoma"_s, 9, 0, 15780784},
        {u"Категория уровень 2"_s, u"Tahoma"_s, 9, 0, 16109749},
        {u"Категория уровень 3"_s, u"Tahoma"_s, 9, 0, 16438714},
        {u"Категория уровень 4"_s, u"Tahoma"_s, 9, 0, 16767679},
        {u"Категория уровень 5"_s, u"Tahoma"_s, 9, 0, 16768965},
        {u"Категория уровень 6"_s, u"Tahoma"_s, 9, 0, 16770251},
    };
}

std::vector<TColumnDefinition> defaultColumns() {
    std::vector<TColumnDefinition> c = {
        {true, u"Идентификатор"_s, u"%ID%"_s, 20, kLeft},
    };
    // Adds the six category-level columns, switched off, with templates %LEVEL1_RUS% to
    // %LEVEL6_RUS%.
    for (int level = 1; level <= 6; ++level)
        c.push_back({false, u"ветка"_s + QString::number(level),
                     u"%LEVEL"_s + QString::number(level) + u"_RUS%"_s, 20, kLeft});
    c.push_back({true, u"Парт номер"_s, u"%PN%"_s, 20, kLeft});
    c.push_back(
        {true, u"Описание"_s, u"%DESCR% (%VENDOR%) бесплатная доставка от 300уе"_s, 80, kLeft});
    c.push_back({true, u"Цена"_s, u"%PRICE:RUB:+20PCNT%"_s, 20, kLeft});
    c.push_back({false, u"Производитель"_s, u"%VENDOR%"_s, 20, kLeft});
    return c;
}

QString defaultRowStylesText() {
    return encodeRowStyles(defaultRowStyles());
}

QString defaultColumnsText() {
    return encodeColumns(defaultColumns());
}

// Flattens the styles into one list without a count or field names. A field added or moved here
// changes the meaning of texts already stored, since decodeRowStyles goes by position alone.
QString encodeRowStyles(const std::vector<TExportRowStyleDef> &styles) {
    QStringList items;
    for (const TExportRowStyleDef &s : styles)
        items << s.Caption << s.Font << QString::number(s.FontSize) << QString::number(s.FontColor)
              << QString::number(s.BgColor);
    return writeCommaList(items);
}

std::vector<TExportRowStyleDef> decodeRowStyles(QStringView text) {
    const QStringList items = parseCommaList(text);
    std::vector<TExportRowStyleDef> styles;
    // Takes whole groups of five: with 12 items, i runs through 0 and 5, giving two styles, and
    // the last two items are dropped.
    for (qsizetype i = 0; i + 5 <= items.size(); i += 5)
        styles.push_back({items[i], items[i + 1], readInt(items[i + 2]), readInt64(items[i + 3]),
                          readInt64(items[i + 4])});
    return styles;
}

QString encodeColumns(const std::vector<TColumnDefinition> &columns) {
    QStringList items;
    for (const TColumnDefinition &c : columns)
        items << boolText(c.Export) << c.Caption << c.Template << QString::number(c.Width)
              << c.Alignment;
    return writeCommaList(items);
}

std::vector<TColumnDefinition> decodeColumns(QStringView text) {
    const QStringList items = parseCommaList(text);
    std::vector<TColumnDefinition> columns;
    // Grouped like the row styles: an incomplete last column is dropped, and fewer than five items
    // give no columns.
    for (qsizetype i = 0; i + 5 <= items.size(); i += 5)
        columns.push_back(
            {readBool(items[i]), items[i + 1], items[i + 2], readInt(items[i + 3]), items[i + 4]});
    return columns;
}

QString encodeCategoryStates(const std::vector<TCategoryState> &states) {
    QStringList items;
    // One item per category, its fields joined by colons: ID 12, checked, fixed 0 and percent 2.5
    // give "12:-1:0:2.5".
    for (const TCategoryState &s : states)
        items << QString::number(s.Id) + u':' + boolText(s.Checked) + u':' +
                     formatProfileNumber(s.Fixed) + u':' + formatProfileNumber(s.Percent);
    return writeCommaList(items);
}

std::vector<TCategoryState> decodeCategoryStates(QStringView text) {
    std::vector<TCategoryState> states;
    for (const QString &item : parseCommaList(text)) {
        // QStringList::value gives an empty string for a missing part, so a short item is still
        // read: "7" becomes ID 7 with Checked false, not the true that TCategoryState starts with.
        const QStringList parts = item.split(u':');
        TCategoryState s;
        s.Id = readInt(parts.value(0));
        s.Checked = readBool(parts.value(1));
        // Either decimal separator is read.
        s.Fixed = StrToFloatEnh(parts.value(2));
        s.Percent = StrToFloatEnh(parts.value(3));
        states.push_back(s);
    }
    return states;
}

QString encodeFixedPrices(const TDoublePairList &prices) {
    // The regional separator, as the fixed prices were always written.
    const QChar point = QLocale().decimalPoint().front();
    QStringList items;
    for (int i = 0; i < prices.Count(); ++i)
        items << QString::number(prices.IdAt(i)) << formatProfileNumber(prices.ValueAt(i), point);
    return writeCommaList(items);
}

TDoublePairList decodeFixedPrices(QStringView text) {
    const QStringList items = parseCommaList(text);
    TDoublePairList prices;
    // Steps through ID and price pairs; an ID at the end without a price is dropped.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        prices.ItemAdd(readInt(items[i]), StrToFloatEnh(items[i + 1]));
    return prices;
}

const std::array<QString, kRegionFlagCount> &regionFlagKeys() {
    // Built once, on the first call. The order is also the index into Regions, which
    // fillExportRequest reads by fixed positions 0 to 15, so a moved key would attach a stored
    // flag to another city.
    static const std::array<QString, kRegionFlagCount> keys = {
        u"c_msk"_s, u"c_mskt"_s, u"c_spb"_s, u"c_spbt"_s, u"c_ekb"_s, u"c_ekbt"_s,
        u"c_nvs"_s, u"c_nvst"_s, u"c_rnd"_s, u"c_rndt"_s, u"c_sam"_s, u"c_samt"_s,
        u"c_chl"_s, u"c_chlt"_s, u"c_nnv"_s, u"c_nnvt"_s};
    return keys;
}

QString emptyProfileText() {
    // Decodes to a profile with LTab alone set, so applying it selects tab 1, brings back the
    // default grids and clears the fixed prices.
    return u"LTab:1"_s;
}

TExportProfile decodeExportProfile(QStringView text) {
    const KeyValueList kv = KeyValueList::parse(text);
    TExportProfile p;
    // The three readers return nullopt only for an absent key. An empty value still counts as
    // present: as text it is an empty string, as a number 0 and as a boolean false.
    auto text_ = [&kv](QStringView key) -> std::optional<QString> {
        if (!kv.contains(key))
            return std::nullopt;
        return kv.value(key);
    };
    auto bool_ = [&kv](QStringView key) -> std::optional<bool> {
        if (!kv.contains(key))
            return std::nullopt;
        return readBool(kv.value(key));
    };
    auto int_ = [&kv](QStringView key) -> std::optional<int> {
        if (!kv.contains(key))
            return std::nullopt;
        return readInt(kv.value(key));
    };
    p.PN = text_(u"PN");
    // A present but empty GC gives an engaged, empty vector, which leaves the current styles alone
    // when applied; a missing GC brings the defaults.
    if (kv.contains(u"GC"))
        p.GC = decodeRowStyles(kv.value(u"GC"));
    // Here an empty value matters more: it decodes to no columns, and applyExportProfile then
    // clears the column grid instead of using defaultColumns.
    if (kv.contains(u"CC"))
        p.CC = decodeColumns(kv.value(u"CC"));
    if (kv.contains(u"PS")) {
        QList<int> ids;
        for (const QString &item : parseCommaList(kv.value(u"PS")))
            ids.append(readInt(item));
        p.PS = ids;
    }
    if (kv.contains(u"ST"))
        p.ST = decodeCategoryStates(kv.value(u"ST"));
    // Tabs run from 1 to 3. Anything else, such as 7 or an unreadable value that readInt turned
    // into 0, selects tab 1.
    if (const auto tab = int_(u"LTab"))
        p.LTab = *tab >= 1 && *tab <= 3 ? *tab : 1;
    for (int g = 0; g < 5; ++g)
        p.G[size_t(g)] = bool_(u"G"_s + QString::number(g + 1));
    p.c_ezp = bool_(u"c_ezp");
    p.c_rzp = bool_(u"c_rzp");
    p.c_rzpw = text_(u"c_rzpw");
    p.c_mep = text_(u"c_mep");
    // Header modes run from 0 to 3; a value outside gives 0, no headers, and not the window's
    // initial mode 3.
    if (const auto hd = int_(u"c_hd"))
        p.c_hd = *hd >= 0 && *hd <= 3 ? *hd : 0;
    p.c_sl = bool_(u"c_sl");
    for (int r = 0; r < kRegionFlagCount; ++r)
        p.Regions[size_t(r)] = bool_(regionFlagKeys()[size_t(r)]);
    p.SplL = int_(u"SplL");
    p.SplR = int_(u"SplR");
    p.SplLs = int_(u"SplLs");
    if (kv.contains(u"FixPrice"))
        p.FixPrice = decodeFixedPrices(kv.value(u"FixPrice"));
    return p;
}

QString encodeExportProfile(const TExportProfile &p) {
    KeyValueList kv;
    // An unset optional writes no entry, so a key that was absent when decoded stays absent when
    // encoded again.
    auto putBool = [&kv](const QString &key, const std::optional<bool> &v) {
        if (v)
            kv.setValue(key, boolText(*v));
    };
    auto putInt = [&kv](const QString &key, const std::optional<int> &v) {
        if (v)
            kv.setInt(key, *v);
    };
    if (p.PN)
        kv.setValue(u"PN"_s, *p.PN);
    if (p.GC)
        kv.setValue(u"GC"_s, encodeRowStyles(*p.GC));
    if (p.CC)
        kv.setValue(u"CC"_s, encodeColumns(*p.CC));
    if (p.PS) {
        QStringList ids;
        for (int id : *p.PS)
            ids << QString::number(id);
        kv.setValue(u"PS"_s, writeCommaList(ids));
    }
    if (p.ST)
        kv.setValue(u"ST"_s, encodeCategoryStates(*p.ST));
    putInt(u"LTab"_s, p.LTab);
    for (int g = 0; g < 5; ++g)
        putBool(u"G"_s + QString::number(g + 1), p.G[size_t(g)]);
    putBool(u"c_ezp"_s, p.c_ezp);
    putBool(u"c_rzp"_s, p.c_rzp);
    if (p.c_rzpw)
        kv.setValue(u"c_rzpw"_s, *p.c_rzpw);
    if (p.c_mep)
        kv.setValue(u"c_mep"_s, *p.c_mep);
    putInt(u"c_hd"_s, p.c_hd);
    putBool(u"c_sl"_s, p.c_sl);
    for (int r = 0; r < kRegionFlagCount; ++r)
        putBool(regionFlagKeys()[size_t(r)], p.Regions[size_t(r)]);
    putInt(u"SplL"_s, p.SplL);
    putInt(u"SplLs"_s, p.SplLs);
    if (p.FixPrice)
        kv.setValue(u"FixPrice"_s, encodeFixedPrices(*p.FixPrice));
    return kv.toString();
}

TExportControls TExportControls::initial() {
    // The member initialisers already give most of the initial state; just the two texts that
    // depend on wording or number format are filled in here.
    TExportControls c;
    c.ReplaceZeroPriceValue = u"Звоните"_s;
    c.MinExportPrice = formatPriceText(0);
    return c;
}

void applyExportProfile(const TExportProfile &p, TExportControls &c) {
    // Cleared before anything else because the assignment further down runs only when FixPrice is
    // present; otherwise the prices of the previously loaded profile would stay.
    c.FixedPrices.Clear();
    if (p.PN)
        c.ProfileName = *p.PN;
    // From here on an absent key keeps what the control holds, which after switching profiles is
    // the previous profile's value. Start from TExportControls::initial() for a result that
    // depends on the stored text alone.
    if (p.LTab)
        c.SelectedLeftTab = *p.LTab;
    for (size_t g = 0; g < 5; ++g) {
        if (p.G[g])
            c.GroupCollapsed[g] = *p.G[g];
    }
    if (p.c_ezp)
        c.ExportZeroPrice = *p.c_ezp;
    if (p.c_rzp)
        c.ReplaceZeroPrice = *p.c_rzp;
    if (p.c_rzpw)
        c.ReplaceZeroPriceValue = *p.c_rzpw;
    if (p.c_mep)
        c.MinExportPrice = *p.c_mep;
    if (p.c_hd)
        c.HeaderMode = *p.c_hd;
    if (p.c_sl)
        c.StockLimited = *p.c_sl;
    for (size_t r = 0; r < size_t(kRegionFlagCount); ++r) {
        if (p.Regions[r])
            c.Regions[r] = *p.Regions[r];
    }
    // A profile saved with the left splitter closed has no SplL, so the current width stays.
    if (p.SplL)
        c.CategoryTreeWidth = *p.SplL;
    if (p.SplR)
        c.PriceGridWidth = *p.SplR;
    if (p.SplLs)
        c.LeftSplitterClosed = *p.SplLs != 0;
    if (p.FixPrice)
        c.FixedPrices = *p.FixPrice;

    // The grids: only as many row styles as the text holds replace the current ones.
    const std::vector<TExportRowStyleDef> styles = p.GC ? *p.GC : defaultRowStyles();
    // Bounded by both sizes: five stored styles replace rows 0 to 4 and leave 5 to 7 as they were,
    // while a ninth style is ignored. The grid keeps its length.
    for (size_t i = 0; i < styles.size() && i < c.RowStyles.size(); ++i)
        c.RowStyles[i] = styles[i];
    // Columns, switched-off price lists and category states are replaced as a whole, so nothing of
    // an earlier profile mixes in.
    c.Columns = p.CC ? *p.CC : defaultColumns();
    c.DisabledPriceLists = p.PS ? *p.PS : QList<int>();
    c.CategoryStates = p.ST ? *p.ST : std::vector<TCategoryState>();
}

TExportProfile exportProfileFromControls(const TExportControls &c) {
    TExportProfile p;
    p.PN = c.ProfileName;
    // Grids and lists are set even when empty, so that an emptied column list is saved as empty
    // and does not return as the defaults.
    p.GC = c.RowStyles;
    p.CC = c.Columns;
    p.PS = c.DisabledPriceLists;
    p.ST = c.CategoryStates;
    p.LTab = c.SelectedLeftTab;
    for (size_t g = 0; g < 5; ++g)
        p.G[g] = c.GroupCollapsed[g];
    p.c_ezp = c.ExportZeroPrice;
    p.c_rzp = c.ReplaceZeroPrice;
    p.c_rzpw = c.ReplaceZeroPriceValue;
    p.c_mep = c.MinExportPrice;
    p.c_hd = c.HeaderMode;
    p.c_sl = c.StockLimited;
    for (size_t r = 0; r < size_t(kRegionFlagCount); ++r)
        p.Regions[r] = c.Regions[r];
    if (!c.LeftSplitterClosed)
        p.SplL = c.CategoryTreeWidth;
    // Written as 1 or 0, unlike the -1 and 0 of the boolean entries, because SplLs is an integer
    // entry; loading tests it for nonzero.
    p.SplLs = c.LeftSplitterClosed ? 1 : 0;
    p.FixPrice = c.FixedPrices;
    return p;
}

} // namespace vexlo

/*
 * Holds the table of window kinds and fills it for the program. A row whose builder is empty stays
 * in the table, so its caption and flags can still be looked up, but it reports available() as
 * false. The builders run later, when a window is opened; they hold a reference to dm and a copy
 * of the services pointer, so both objects must outlive the registry and its copies.
 */
#include "window_registry.h"

#include "form_news.h"

#include "catalog/form_catalog2.h"
#include "pricelist/form_prices.h"
#include "search/form_prices_search2.h"
#include "search/form_search_performance_test.h"
#include "specs/form_config.h"

using namespace Qt::StringLiterals;

namespace vexlo {

void WindowRegistry::add(WindowKind kind) {
    for (WindowKind &k : m_kinds) {
        if (k.formType == kind.formType) {
            k = std::move(kind);
            return;
        }
    }
    // Growing the vector can move its elements, so a pointer obtained from find() must not be kept
    // across add().
    m_kinds.push_back(std::move(kind));
}

const WindowKind *WindowRegistry::find(QStringView formType) const {
    for (const WindowKind &k : m_kinds) {
        if (k.formType == formType)
            return &k;
    }
    return nullptr;
}

WindowKind WindowKind::row(QString formType, QString caption, int flags, Create create) {
    WindowKind kind;
    kind.formType = std::move(formType);
    kind.caption = std::move(caption);
    // Each flag is one bit: Saved | CaptionSaved is 3, which sets saved and captionSaved and
    // leaves single false.
    kind.saved = flags & Saved;
    kind.captionSaved = flags & CaptionSaved;
    kind.single = flags & Single;
    kind.create = std::move(create);
    return kind;
}

WindowRegistry programWindowKinds(TDM &dm, WindowServices *services) {
    using K = WindowKind;
    auto type = [](const char16_t *name) { return QString::fromUtf16(name); };
    WindowRegistry r;
    K::Create catalog;
    if (services)
        catalog = [&dm, services](const WindowArgs &) -> QWidget * {
            return new TFormCatalog2(dm, *services);
        };
    r.add(K::row(type(FormType::Catalog), u"Каталог"_s, K::Saved | K::CaptionSaved,
                 std::move(catalog)));
    K::Create prices;
    if (services)
        prices = [&dm, services](const WindowArgs &args) -> QWidget * {
            // A null key, as forRestoring() leaves it, converts to 0.
            return new TFormPrices(dm, *services, args.key.toInt());
        };
    r.add(
        K::row(type(FormType::Prices), u"Прайсы"_s, K::Saved | K::CaptionSaved, std::move(prices)));
    K::Create pricesSearch;
    K::Create searchPerformance;
    if (services) {
        pricesSearch = [&dm, services](const WindowArgs &) -> QWidget * {
            return new TFormPricesSearch2(dm, *services);
        };
        searchPerformance = [&dm, services](const WindowArgs &) -> QWidget * {
            return new TFormSearchPerfomanceTest(dm, *services);
        };
    }
    r.add(K::row(type(FormType::PricesSearch), u"Поиск в прайс листах"_s,
                 K::Saved | K::CaptionSaved, std::move(pricesSearch)));
    // The caption, "Спецификация: " + its name + " от " + its creation date, comes from the
    // window.
    K::Create config;
    if (services)
        config = [&dm, services](const WindowArgs &args) -> QWidget * {
            auto *window = new TFormConfig(dm, *services);
            // A restored window is filled from its saved state instead.
            if (!args.restoring && !window->ShowConfig(args.key.toLongLong())) {
                // The window is in no tab yet and was given no parent, so it has to be freed here;
                // the null result makes WindowTabs::open() add no tab.
                delete window;
                return nullptr;
            }
            return window;
        };
    // The empty caption is what makes WindowTabs::open() ask the new window for its tabCaption().
    r.add(K::row(type(FormType::Config), QString(), K::Saved | K::CaptionSaved, std::move(config)));
    r.add(K::row(type(FormType::ExportPrice), u"Экспорт прайс листа"_s, K::Single));
    r.add(K::row(type(FormType::PriceRules), u"Правила рассчета цены"_s, K::Single));
    // This builder needs only dm, so the news window can be opened even when services is null.
    r.add(K::row(type(FormType::News), u"Новости"_s, K::Saved | K::Single,
                 [&dm](const WindowArgs &) -> QWidget * { return new TFormNews(dm); }));
    r.add(K::row(type(FormType::SearchPerformance), u"Производительность поиска в прайсах"_s, 0,
                 std::move(searchPerformance)));
    return r;
}

} // namespace vexlo

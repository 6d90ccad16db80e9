#pragma once
// The kinds of working window the main window holds in its tabs: one row per kind with its
// form type (the name state.ini carries), its tab caption, whether it is saved with the open
// windows, whether only one may be open, and how to build one. The menu commands that open
// windows, the finding and refresh operations and the saved-windows loop all read this table,
// so adding a window is one row here.

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

namespace vexlo {

class TDM;
class WindowServices;

// What a window is opened for.
struct WindowArgs {
    // Which object the window shows, when a kind can be open for several: the specification's
    // ID for "TFormConfig", the price file for "TFormPrices". Null: a new window of its own.
    QVariant key;
    // Restored from the saved windows: the window is filled by its restoreState, not by its
    // own first load.
    bool restoring = false;

    static WindowArgs forKey(QVariant key) {
        WindowArgs args;
        args.key = std::move(key);
        return args;
    }
    static WindowArgs forRestoring() {
        WindowArgs args;
        args.restoring = true;
        return args;
    }
};

struct WindowKind {
    // Builds a window; the tab takes ownership. Runs on the user-interface thread.
    using Create = std::function<QWidget *(const WindowArgs &args)>;

    QString formType;
    // The tab's caption when the window opens. Empty: the window names its tab itself
    // (TabWindow::tabCaption), as a specification window does with its name and date.
    QString caption;
    // Written to state.ini when the open windows are saved, and reopened from it.
    bool saved = false;
    // Whether the tab's caption is saved with it (key TabCaption) and given back on restoring.
    bool captionSaved = false;
    // Only one may be open: opening it again brings the open one forward.
    bool single = false;
    // Null while the window is not part of the program: its commands stay disabled.
    Create create;

    bool available() const { return bool(create); }

    enum Flag { Saved = 1, CaptionSaved = 2, Single = 4 };
    // One row of the table: `flags` is a combination of the Flag values.
    static WindowKind row(QString formType, QString caption, int flags, Create create = {});
};

class WindowRegistry {
public:
    // Adds a kind, or replaces the kind of the same form type (keeping its place).
    void add(WindowKind kind);
    // The kind of a form type (compared exactly), or null.
    const WindowKind *find(QStringView formType) const;
    const std::vector<WindowKind> &kinds() const { return m_kinds; }

private:
    std::vector<WindowKind> m_kinds;
};

// Form types of the program's windows.
namespace FormType {
inline constexpr auto Catalog = u"TFormCatalog";
inline constexpr auto PricesSearch = u"TFormPricesSearch";
inline constexpr auto Prices = u"TFormPrices";
inline constexpr auto Config = u"TFormConfig";
inline constexpr auto ExportPrice = u"TFormExportPrice";
inline constexpr auto PriceRules = u"TFormPriceRules";
inline constexpr auto News = u"TFormNews";
inline constexpr auto SearchPerformance = u"TFormSearchPerfomanceTest";
} // namespace FormType

// The program's table of window kinds. The windows are built with `dm` and `services` (the
// main window), which outlive them; without services the windows that need them are not built.
WindowRegistry programWindowKinds(TDM &dm, WindowServices *services = nullptr);

} // namespace vexlo

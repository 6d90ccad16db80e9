// The saved open windows as one loop over the tabs and the window registry: sections written
// in tab order for saved kinds only, values that come back exactly through the file, windows
// reopened by form type with unknown sections skipped, and the active tab chosen afterwards.

#include "shell/ini_section.h"
#include "shell/tab_window.h"
#include "shell/window_registry.h"
#include "shell/window_state.h"
#include "shell/window_tabs.h"

#include "text/ini_file.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// A window of a test kind whose state is one text, saved under the key "Text". A window
// restored with "Text" = "refuse" has nothing to show; with "throw" it fails.
class NoteWindow : public QWidget, public TabWindow {
public:
    // Keeps the flag that noteBuilder copies from WindowArgs, so a test can tell a window built
    // while restoring from one opened by hand, where it stays false.
    explicit NoteWindow(QString type, bool restored = false)
        : restoring(restored), m_type(std::move(type)) {}
    QString formType() const override { return m_type; }
    void saveState(IniSection &section) const override { section.setValue(u"Text"_s, text); }
    // The text is stored before it is judged. The three outcomes drive the restoring tests: true
    // keeps the tab, false leaves no tab behind, and the exception ends the loop over the
    // sections.
    bool restoreState(const IniSection &section) override {
        text = section.value(u"Text"_s);
        if (text == u"throw")
            throw std::runtime_error("cannot restore");
        return text != u"refuse";
    }

    QString text;
    bool restoring;

private:
    QString m_type;
};

// The class has no Q_OBJECT macro, so qobject_cast cannot be used on it. The result is null for a
// widget of another class, and the callers below dereference it unchecked, so pass only tabs known
// to hold notes.
NoteWindow *note(QWidget *w) {
    return dynamic_cast<NoteWindow *>(w);
}

// The type is captured by value because the registry keeps the returned function long after this
// call has ended. The new window has no parent yet.
WindowKind::Create noteBuilder(const QString &type) {
    return [type](const WindowArgs &args) -> QWidget * {
        return new NoteWindow(type, args.restoring);
    };
}

// TNote: saved with its caption; TQuiet: saved without; TLoose: not saved; TGone: saved but
// not built in this program.
WindowRegistry noteKinds() {
    WindowRegistry r;
    r.add(WindowKind::row(u"TNote"_s, u"Заметка"_s, WindowKind::Saved | WindowKind::CaptionSaved,
                          noteBuilder(u"TNote"_s)));
    r.add(WindowKind::row(u"TQuiet"_s, u"Тихое"_s, WindowKind::Saved | WindowKind::Single,
                          noteBuilder(u"TQuiet"_s)));
    // With no flags the kind can still be opened by hand, but it is neither written nor reopened
    // from a section.
    r.add(WindowKind::row(u"TLoose"_s, u"Несохраняемое"_s, 0, noteBuilder(u"TLoose"_s)));
    // No builder is given here, so a section of this type names a known, saved kind that still
    // cannot be created.
    r.add(WindowKind::row(u"TGone"_s, u"Нет"_s, WindowKind::Saved));
    return r;
}

// Opens a window and fills it as a user would. The type must be one that noteKinds can build,
// since the result is used without a null check.
NoteWindow *openNote(WindowTabs &windows, const QString &type, const QString &text,
                     const QString &caption = {}) {
    auto *w = note(windows.open(type));
    w->text = text;
    // The caption belongs to the tab, so it can only be set once open() has put the window there.
    // Without one the tab keeps the caption of its kind.
    if (!caption.isEmpty())
        setTabCaption(w, caption);
    return w;
}

// A text with everything a line of an INI file could lose.
const QString kAwkward = u"  первая строка, \"в кавычках\"\nвторая\r\nC:\\base\\ ; =знак "_s;

} // namespace

class WindowStateTest : public QObject {
    Q_OBJECT
private slots:
    void valueForms_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << u"abc"_s << u"abc"_s;
        // Inner quotes and commas alone do not cause quoting; this value neither starts nor ends
        // with a quote.
        QTest::newRow("comma list stays as it is")
            << u"N:col_Supplier,\"a,b\",V:-1"_s << u"N:col_Supplier,\"a,b\",V:-1"_s;
        QTest::newRow("empty") << QString() << QString();
        // A lone quote is both the first and the last character, yet it is stored bare, because it
        // is not a pair that reading could strip.
        QTest::newRow("one quote") << u"\""_s << u"\""_s;
        // One more pair goes around the value and the inner quotes are not escaped, so \"x\" is
        // stored with two quotes on each side. Reading takes off the outer pair only.
        QTest::newRow("quotes around") << u"\"x\""_s << u"\"\"x\"\""_s;
        QTest::newRow("single quotes around") << u"'x'"_s << u"\"'x'\""_s;
        QTest::newRow("blank at the ends") << u" x "_s << u"\" x \""_s;
        // Line breaks become the two-character escapes \\r and \\n, which keeps the value on one
        // line of the file.
        QTest::newRow("line breaks") << u"a\r\nb"_s << u"\"a\\r\\nb\""_s;
        // Since the backslash starts an escape, it is doubled: the two in the value become four in
        // the file.
        QTest::newRow("backslash") << u"C:\\base\\"_s << u"\"C:\\\\base\\\\\""_s;
    }
    void valueForms() {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        IniFile ini;
        // The section writes straight into ini under the given name, so ini must outlive it and
        // there is no separate step to store the values.
        IniSection section(ini, u"Form0"_s);
        section.setValue(u"Key"_s, value);
        // For the empty value this expects a bare \"Key=\" line: the key is written even when it
        // has nothing to hold.
        QCOMPARE(ini.toText(), u"[Form0]\nKey="_s + stored + u'\n');
        // Back through the file's text form.
        const IniFile read = IniFile::fromText(ini.toText());
        QCOMPARE(IniSection(read, u"Form0"_s).value(u"Key"_s), value);
    }

    void savedKindsAreWrittenInTabOrder() {
        QTabWidget tabs;
        WindowTabs windows(tabs, noteKinds());
        openNote(windows, u"TNote"_s, u"один"_s, u"Заметка: один"_s);
        openNote(windows, u"TLoose"_s, u"не сохраняется"_s);
        openNote(windows, u"TQuiet"_s, u"тихо"_s);
        // This tab is not a TabWindow and was added past WindowTabs. It gets no section but still
        // counts in the progress and in PagesCount.
        tabs.addTab(new QWidget, u"чужая"_s);
        tabs.setCurrentIndex(2);

        IniFile ini;
        QList<int> progress;
        // The callback runs once for each tab, saved or not, with done counting from 1. A failed
        // QCOMPARE inside it leaves only the lambda, though the test is still marked as failed.
        saveWindowStates(windows, ini, [&](int done, int total) {
            QCOMPARE(total, 4);
            progress.append(done);
        });
        QCOMPARE(progress, (QList<int>{1, 2, 3, 4}));
        // Section numbers are tab positions, so TLoose at 1 and the foreign tab at 3 leave gaps:
        // Form0 is followed by Form2. The window's own keys stand between FormType and TabCaption,
        // and TQuiet has no TabCaption because its kind lacks CaptionSaved.
        QCOMPARE(ini.toText(), u"[Common]\n"
                               u"ActivePageIndex=2\n"
                               u"PagesCount=4\n"
                               u"\n[Form0]\n"
                               u"FormType=TNote\n"
                               u"Text=один\n"
                               u"TabCaption=Заметка: один\n"
                               u"\n[Form2]\n"
                               u"FormType=TQuiet\n"
                               u"Text=тихо\n"_s);
    }

    void windowsComeBackThroughTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"state.ini"_s);
        {
            QTabWidget tabs;
            WindowTabs windows(tabs, noteKinds());
            // Text and caption both carry quotes, so the two ways of saving a value are tried
            // through a real file.
            openNote(windows, u"TNote"_s, kAwkward, u"Заметка, \"особая\""_s);
            openNote(windows, u"TLoose"_s, u"x"_s);
            openNote(windows, u"TNote"_s, QString());
            // Makes the first tab active on purpose. If the saved index were ignored, the last
            // reopened tab would stay active and the final check would fail.
            tabs.setCurrentIndex(0);
            IniFile ini;
            saveWindowStates(windows, ini);
            QVERIFY(ini.save(path));
        }
        IniFile ini;
        QVERIFY(ini.load(path));
        QTabWidget tabs;
        WindowTabs windows(tabs, noteKinds());
        // Three tabs were saved as PagesCount, but only Form0 and Form2 exist, so two windows come
        // back.
        QCOMPARE(restoreWindowStates(windows, ini), 2);
        QCOMPARE(tabs.count(), 2);
        // The gap left by the window that is not saved closes up.
        QCOMPARE(note(tabs.widget(0))->text, kAwkward);
        QCOMPARE(tabs.tabText(0), u"Заметка, \"особая\""_s);
        QVERIFY(note(tabs.widget(0))->restoring);
        // A null and an empty QString compare equal, so this holds whichever of the two the file
        // gives back.
        QCOMPARE(note(tabs.widget(1))->text, QString());
        QCOMPARE(tabs.tabText(1), u"Заметка"_s);
        QCOMPARE(tabs.currentIndex(), 0);
    }

    void restoringSkipsWhatItCannotOpen() {
        // PagesCount=7 limits the loop to Form0 up to Form6, so Form9 is not read. Form0 has no
        // kind, Form2 no builder, Form3 is not a saved kind and Form4 refuses, which leaves Form1
        // and Form5 as new tabs.
        const IniFile ini = IniFile::fromText(u"[Common]\nActivePageIndex=1\nPagesCount=7\n"
                                              u"[Form0]\nFormType=TUnknown\nText=a\n"
                                              u"[Form1]\nFormType=TNote\nText=b\nTabCaption=B\n"
                                              u"[Form2]\nFormType=TGone\n"
                                              u"[Form3]\nFormType=TLoose\nText=c\n"
                                              u"[Form4]\nFormType=TNote\nText=refuse\n"
                                              u"[Form5]\nFormType=TQuiet\nText=d\n"
                                              u"[Form6]\nFormType=TQuiet\nText=e\n"
                                              u"[Form9]\nFormType=TNote\nText=beyond\n"_s);
        QTabWidget tabs;
        WindowTabs windows(tabs, noteKinds());
        QList<int> progress;
        const int reopened =
            restoreWindowStates(windows, ini, [&](int done, int) { progress.append(done); });
        // Form6 names a single kind that is already open, so it is not counted a second time.
        QCOMPARE(reopened, 2);
        // Skipped sections report progress too, so the count reaches the total.
        QCOMPARE(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(note(tabs.widget(0))->text, u"b"_s);
        QCOMPARE(tabs.tabText(0), u"B"_s);
        // A single kind comes back once; its second section only brings it forward.
        QCOMPARE(note(tabs.widget(1))->formType(), u"TQuiet"_s);
        QCOMPARE(note(tabs.widget(1))->text, u"d"_s);
        QCOMPARE(tabs.tabText(1), u"Тихое"_s);
        QCOMPARE(tabs.currentIndex(), 1);
    }

    void activePageBeyondTheTabsLeavesTheActiveTab_data() {
        QTest::addColumn<QString>("active");
        QTest::addColumn<int>("expected");
        QTest::newRow("within") << u"0"_s << 0;
        // Form0 and Form2 become tabs 0 and 1. The saved index is taken as a position among the
        // tabs, not as a section number, so 2 is out of range and the last reopened tab stays
        // active.
        QTest::newRow("beyond") << u"2"_s << 1;
        QTest::newRow("missing") << u""_s << 1;
        QTest::newRow("not a number") << u"x"_s << 1;
    }
    void activePageBeyondTheTabsLeavesTheActiveTab() {
        QFETCH(QString, active);
        QFETCH(int, expected);
        QString text = u"[Common]\nPagesCount=3\n"
                       u"[Form0]\nFormType=TNote\n[Form2]\nFormType=TNote\n"_s;
        // An empty value leaves the key out altogether. Otherwise a second [Common] block is
        // appended, which reading merges with the first: PagesCount comes from one and
        // ActivePageIndex from the other.
        if (!active.isEmpty())
            text += u"[Common]\nActivePageIndex="_s + active + u'\n';
        QTabWidget tabs;
        WindowTabs windows(tabs, noteKinds());
        QCOMPARE(restoreWindowStates(windows, IniFile::fromText(text)), 2);
        QCOMPARE(tabs.currentIndex(), expected);
    }

    void aFailingWindowEndsTheRestoringButKeepsTheOthers() {
        const IniFile ini = IniFile::fromText(u"[Common]\nActivePageIndex=0\nPagesCount=3\n"
                                              u"[Form0]\nFormType=TNote\nText=a\n"
                                              u"[Form1]\nFormType=TNote\nText=throw\n"
                                              u"[Form2]\nFormType=TNote\nText=c\n"_s);
        QTabWidget tabs;
        WindowTabs windows(tabs, noteKinds());
        // This tab is there before restoring, so the reopened window lands at index 1.
        openNote(windows, u"TLoose"_s, u"already open"_s);
        // The exception does not reach the caller. Form0 is counted, Form1 throws and leaves no
        // tab, and Form2 is never tried.
        QCOMPARE(restoreWindowStates(windows, ini), 1);
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(note(tabs.widget(1))->text, u"a"_s);
        // The active tab is still chosen after the failure, and the index counts the tabs that
        // were already open: 0 is the loose note, not the reopened window.
        QCOMPARE(tabs.currentIndex(), 0);
    }

    void nothingToRestoreFromAMissingFile() {
        IniFile ini;
        // A failed load leaves no PagesCount to read, so the loop below has no sections to visit.
        QVERIFY(!ini.load(u"/nonexistent/state.ini"_s));
        QTabWidget tabs;
        WindowTabs windows(tabs, noteKinds());
        QCOMPARE(restoreWindowStates(windows, ini), 0);
        QCOMPARE(tabs.count(), 0);
    }
};

QTEST_MAIN(WindowStateTest)
#include "window_state_test.moc"

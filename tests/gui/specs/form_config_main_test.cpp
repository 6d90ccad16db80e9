// The specification window in the main window: one tab for each specification, brought
// forward and reloaded when opened again, reloaded when rows are added to it from another
// window, and captioned with the specification's name and date.

#include "shell/main_test_support.h"

#include "catalog_builder.h"
#include "grid/data_grid.h"
#include "shell/main_window.h"
#include "specs/add_to_spec.h"
#include "specs/form_config.h"
#include "specs/spec_list.h"

#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::DataModuleFixture;

namespace {

int configTabs(const QTabWidget &tabs) {
    int n = 0;
    for (int i = 0; i < tabs.count(); ++i)
        n += qobject_cast<TFormConfig *>(tabs.widget(i)) != nullptr;
    return n;
}

} // namespace

class FormConfigMainTest : public QObject {
    Q_OBJECT
private slots:
    void oneWindowPerSpecificationReloadedOnAddAndOpen() {
        DataModuleFixture f;
        SqliteConnection &db = f.dm->Connection;
        test::CatalogBuilder(db).items({{.id = 10, .pn = u"A"_s, .descr = u"Диск"_s, .price = 5}});
        const qint64 first = InsertCfgList(db, u"Первая"_s, 46001.5);
        const qint64 second = InsertCfgList(db, u"Вторая"_s, 46002.25);
        TVexloFormMain w(*f.dm);
        w.show();

        auto *opened = qobject_cast<TFormConfig *>(w.ShowConfig(int(first)));
        QVERIFY(opened);
        QCOMPARE(w.tabs()->currentWidget(), opened);
        QCOMPARE(w.tabs()->tabText(w.tabs()->currentIndex()),
                 u"Спецификация: Первая от 10.12.2025 12:00:00"_s);
        QCOMPARE(opened->grid()->recordCount(), 0);
        QVERIFY(w.ShowConfig(int(second)));
        QCOMPARE(configTabs(*w.tabs()), 2);

        // Rows added while its window is open show after the refresh the add asks for.
        appendToSpecification(db, first, {{10, 5}});
        w.RefreshConfigForm(int(first));
        QCOMPARE(opened->grid()->recordCount(), 1);
        // Opening it again brings the same window forward with what the file holds now.
        appendToSpecification(db, first, {{10, 7}});
        QVERIFY(w.FindConfigForm(int(first)));
        QCOMPARE(w.tabs()->currentWidget(), opened);
        QCOMPARE(opened->grid()->recordCount(), 2);
        w.ShowConfig(int(first));
        QCOMPARE(configTabs(*w.tabs()), 2);
        // A specification that does not exist opens no tab.
        QVERIFY(!w.ShowConfig(404));
        QCOMPARE(configTabs(*w.tabs()), 2);
        QVERIFY(!w.FindConfigForm(404));
    }
};

QTEST_MAIN(FormConfigMainTest)
#include "form_config_main_test.moc"

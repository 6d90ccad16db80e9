#pragma once
// What the dialog tests share: a data module on a temporary folder, raw reads of zx_params
// through a connection of their own, and driving a modal dialog or message box from a timer
// while exec() waits.

#include "db/sqlite_connection.h"
#include "db/tdm.h"
#include "gui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vexlo::test {

// A data module on a database file of its own; messages are collected, never shown.
class TempDataModule {
public:
    TempDataModule() { open(); }
    TDM &dm() { return *m_dm; }
    QString databaseFile() const { return m_dir.filePath(QStringLiteral("db.dat")); }
    // Closes and opens the same file again, as the next start of the program would.
    void reopen() {
        m_dm.reset();
        open();
    }
    // The stored text of a setting, or nothing when it has no row.
    std::optional<QString> rawSetting(int id) const {
        SqliteConnection db(databaseFile());
        db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        Statement st = db.prepare(QStringLiteral("select PVAL from zx_params where ID = ?"));
        st.bind(1, id);
        if (!st.step())
            return std::nullopt;
        return st.columnText(0);
    }
    // Every stored value, to look for a text that must not be there.
    QStringList allSettingValues() const {
        SqliteConnection db(databaseFile());
        db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        Statement st = db.prepare(QStringLiteral("select PVAL from zx_params"));
        QStringList values;
        while (st.step())
            values << st.columnText(0);
        return values;
    }
    QStringList messages;

private:
    void open() {
        m_dm = std::make_unique<TDM>(
            tempFolderOptions(m_dir.path(), QStringLiteral("http://127.0.0.1:9"), &messages));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
};

// Runs `action` on the first modal widget that appears (a dialog's exec() or a message
// box), checking every 10 ms for up to five seconds. Returns a flag that turns true once the
// action has run. When a check inside the action fails, the modal widget is closed.
inline std::shared_ptr<bool> whenModal(std::function<void(QWidget *)> action) {
    auto done = std::make_shared<bool>(false);
    auto *timer = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (++*waited > 500)
                timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        action(modal);
        *done = true;
        // A failed check inside the action must not leave exec() waiting for ever.
        if (QTest::currentTestFailed() && QApplication::activeModalWidget() == modal) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    timer->start(10);
    return done;
}

// Accepts the next modal widget, which must be a message box, keeping its text in `text`.
inline std::shared_ptr<bool> acceptMessageBox(QString *text) {
    return whenModal([text](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        *text = box->text();
        box->accept();
    });
}

// Clicks the dialog's button captioned `text`; false when there is none.
inline bool clickButton(QWidget *dialog, const QString &text) {
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        if (b->text() == text) {
            b->click();
            return true;
        }
    return false;
}

// English number forms, so the expected field texts do not depend on the machine.
inline void useEnglishNumbers() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace vexlo::test

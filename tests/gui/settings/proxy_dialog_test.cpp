// The proxy dialog: which fields follow the check box, what "OK" stores in settings 1000 to
// 1004, the masked password, and where the password goes with and without a keyring.

#include "dialog_test_support.h"

#include "proxy_password_store.h"
#include "settings/dlg_proxy.h"

#include "db/parameters.h"
#include "net/proxy_settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// An in-memory keyring that can be made to fail, counting the reads it answers.
class FakeKeyring : public SecretKeyring {
public:
    // While set, all three operations return Failed and leave the entries alone. Tests use it to
    // force the fallback to setting 1004.
    bool broken = false;
    // Grows with each readSecret call, whether the result is Ok, NotFound or Failed; writes and
    // deletions are not counted.
    int reads = 0;
    QHash<QString, QString> entries;

    // Fills secret only when it returns Ok; in the other two cases the caller's string stays as it
    // was. The failure check comes first, so a broken keyring never answers NotFound.
    Result readSecret(const QString &key, QString &secret) override {
        ++reads;
        if (broken)
            return Result::Failed;
        if (!entries.contains(key))
            return Result::NotFound;
        secret = entries.value(key);
        return Result::Ok;
    }
    // Writing under a key that already exists replaces the secret, so repeated saves leave one
    // entry.
    Result writeSecret(const QString &key, const QString &secret) override {
        if (broken)
            return Result::Failed;
        entries.insert(key, secret);
        return Result::Ok;
    }
    // An absent key gives NotFound, which keeps "nothing to delete" apart from a keyring that does
    // not work.
    Result deleteSecret(const QString &key) override {
        if (broken)
            return Result::Failed;
        return entries.remove(key) ? Result::Ok : Result::NotFound;
    }
};

// Replaces the program's keyring for one test and puts the system one back afterwards.
struct KeyringScope {
    // Passes on a plain pointer and does not own the keyring. Declare the keyring before the
    // scope: locals are destroyed in reverse order, so the pointer is withdrawn while the keyring
    // still exists.
    explicit KeyringScope(SecretKeyring *k) { setProxyKeyring(k); }
    ~KeyringScope() {
        setProxyKeyring(nullptr);
        // The password provider is cleared as well, because the tests install it with a data
        // module that lives only as long as the test.
        setProxyPasswordProvider({});
    }
};

// Lists everything that must follow the check box, captions included. The box itself is left out,
// as it has to stay usable to switch the proxy on.
QList<QWidget *> proxyFields(const TDlgProxy &d) {
    QList<QWidget *> w{d.serverEdit(), d.portEdit(), d.userEdit(), d.passwordEdit()};
    for (QLabel *l : d.fieldLabels())
        w << l;
    return w;
}

} // namespace

// Follows the proxy settings from the dialog into settings 1000 to 1004 and on to
// dm.proxySettings(), the copy that network code works with. The password has two possible homes,
// the keyring or setting 1004, so most tests that store or read it put a FakeKeyring in place
// through KeyringScope and look at both. Tests that call saveTo directly bypass the port check,
// which belongs to the "OK" button and is covered by the last test.
class ProxyDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::useEnglishNumbers(); }

    void newDatabaseShowsDefaults() {
        test::TempDataModule db;
        FakeKeyring keyring;
        KeyringScope scope(&keyring);
        TDlgProxy d;
        d.loadFrom(db.dm());
        QCOMPARE(d.windowTitle(), u"Настройка прокси"_s);
        QCOMPARE(d.proxyEnabledBox()->text(), u"Использовать проки сервер"_s);
        QVERIFY(!d.proxyEnabledBox()->isChecked());
        QCOMPARE(d.portEdit()->text(), u"3128"_s);
        QVERIFY(d.serverEdit()->text().isEmpty());
        QVERIFY(d.passwordEdit()->text().isEmpty());
        QVERIFY(d.portEdit()->alignment() & Qt::AlignRight);
        QStringList captions;
        // The captions are compared as a list, so the order in which fieldLabels returns them is
        // part of the expectation.
        for (QLabel *l : d.fieldLabels())
            captions << l->text();
        QCOMPARE(captions,
                 QStringList({u"Прокси сервер:"_s, u"Порт:"_s, u"Пользователь:"_s, u"Пароль:"_s}));
    }

    void fieldsFollowTheCheckBox_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored off") << false;
        QTest::newRow("stored on") << true;
    }
    void fieldsFollowTheCheckBox() {
        QFETCH(bool, stored);
        test::TempDataModule db;
        db.dm().SetBoolParamByID(Param::ProxyEnabled, stored);
        FakeKeyring keyring;
        KeyringScope scope(&keyring);
        TDlgProxy d;
        d.loadFrom(db.dm());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.proxyEnabledBox()->isChecked(), stored);
        for (QWidget *w : proxyFields(d))
            QVERIFY2(w->isEnabled() == stored, w->metaObject()->className());
        // Focus arrives only after the window system has activated the window, so the check
        // retries for a while instead of looking once.
        QTRY_COMPARE(QApplication::focusWidget(), d.proxyEnabledBox());

        // A click on the box flips every field and caption with it, both ways.
        for (bool expected : {!stored, stored}) {
            QTest::mouseClick(d.proxyEnabledBox(), Qt::LeftButton, {},
                              QPoint(5, d.proxyEnabledBox()->height() / 2));
            QCOMPARE(d.proxyEnabledBox()->isChecked(), expected);
            for (QWidget *w : proxyFields(d))
                QVERIFY2(w->isEnabled() == expected, w->metaObject()->className());
        }
    }

    void passwordIsMasked() {
        test::TempDataModule db;
        db.dm().SetBoolParamByID(Param::ProxyEnabled, true);
        db.dm().SetStrParamByID(Param::ProxyPassword, u"s3cr3t"_s);
        FakeKeyring keyring;
        KeyringScope scope(&keyring);
        TDlgProxy d;
        d.loadFrom(db.dm());
        // With text in setting 1004 the dialog shows that password, although a working keyring is
        // in place.
        QCOMPARE(d.passwordEdit()->text(), u"s3cr3t"_s);
        QCOMPARE(d.passwordEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(!d.passwordEdit()->displayText().contains(u"s3cr3t"_s));
        // One mask character for each of the six characters of the password.
        QCOMPARE(d.passwordEdit()->displayText().size(), 6);
    }

    void portTakesDigitsOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters") << u"abc"_s << QString();
        // A letter is dropped without ending the input: 8, 0, a, 8, 0 leaves 8080.
        QTest::newRow("mixed") << u"80a80"_s << u"8080"_s;
        // The field limits the characters and not the size of the number. 1234567 stays visible,
        // and the range is checked only on "OK".
        QTest::newRow("long") << u"1234567"_s << u"1234567"_s;
    }
    void portTakesDigitsOnly() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TDlgProxy d;
        // A disabled field ignores key presses, so the proxy has to be switched on before typing.
        d.proxyEnabledBox()->setChecked(true);
        d.portEdit()->clear();
        QTest::keyClicks(d.portEdit(), typed);
        QCOMPARE(d.portEdit()->text(), shown);
    }

    void okStores_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("stored1001");
        QTest::addColumn<int>("stored1002");
        QTest::addColumn<QString>("stored1003");
        QTest::addColumn<QString>("stored1004");
        // Before each case the settings hold old.proxy:8000, user "old", password "oldpw".
        QTest::newRow("on") << true << u"8080"_s << u"alice"_s << u"proxy.local"_s << 8080
                            << u"alice"_s << u"pw"_s;
        // An empty port is no error for saveTo: it stores the default 3128, not 0 and not the
        // earlier 8000.
        QTest::newRow("empty port")
            << true << QString() << u"alice"_s << u"proxy.local"_s << 3128 << u"alice"_s << u"pw"_s;
        // 99999999999 is above 2147483647, the largest 32-bit int, so the conversion fails and
        // 3128 is stored as for an empty port.
        QTest::newRow("port beyond int") << true << u"99999999999"_s << u"alice"_s
                                         << u"proxy.local"_s << 3128 << u"alice"_s << u"pw"_s;
        // An emptied user name is a real value and must replace "old"; only the port has a default
        // to fall back on.
        QTest::newRow("empty user")
            << true << u"3128"_s << QString() << u"proxy.local"_s << 3128 << QString() << u"pw"_s;
        // With the proxy off only setting 1000 is written. All the new texts are dropped, and
        // server, port, user and password keep their old values.
        QTest::newRow("off keeps the rest")
            << false << u"8080"_s << u"alice"_s << u"old.proxy"_s << 8000 << u"old"_s << u"oldpw"_s;
    }
    void okStores() {
        QFETCH(bool, enabled);
        QFETCH(QString, port);
        QFETCH(QString, user);
        test::TempDataModule db;
        TDM &dm = db.dm();
        // Starts from the opposite state, so the save has to change the setting for the test to
        // pass.
        dm.SetBoolParamByID(Param::ProxyEnabled, !enabled);
        dm.SetStrParamByID(Param::ProxyServer, u"old.proxy"_s);
        dm.SetIntParamByID(Param::ProxyPort, 8000);
        dm.SetStrParamByID(Param::ProxyUser, u"old"_s);
        dm.SetStrParamByID(Param::ProxyPassword, u"oldpw"_s);
        FakeKeyring keyring;
        keyring.broken = true; // the password stays in 1004 here; the keyring has its own test
        KeyringScope scope(&keyring);

        TDlgProxy d;
        d.loadFrom(dm);
        d.proxyEnabledBox()->setChecked(enabled);
        d.serverEdit()->setText(u"proxy.local"_s);
        d.portEdit()->setText(port);
        d.userEdit()->setText(user);
        d.passwordEdit()->setText(u"pw"_s);
        // Called directly and not through "OK", so the port check of the button does not stop the
        // row with the port beyond int.
        d.saveTo(dm);

        // The fallback is the wrong answer on purpose: a missing row would fail the comparison.
        QCOMPARE(dm.GetBoolParamByID(Param::ProxyEnabled, !enabled), enabled);
        QTEST(dm.GetStrParamByID(Param::ProxyServer, {}), "stored1001");
        QTEST(dm.GetIntParamByID(Param::ProxyPort, -1), "stored1002");
        // The "?" fallback tells a user name stored as empty from a row that was never written.
        QTEST(dm.GetStrParamByID(Param::ProxyUser, u"?"_s), "stored1003");
        QTEST(dm.GetStrParamByID(Param::ProxyPassword, u"?"_s), "stored1004");
        // What a network worker copies in matches what was stored.
        const ProxySettings p = dm.proxySettings();
        QCOMPARE(p.ProxyEnabled, enabled);
        QTEST(p.ProxyPassword, "stored1004");
    }

    // With a keyring the password leaves the database: 1004 is emptied, the keyring holds
    // it, and the workers still get it through the provider.
    void keyringTakesThePassword() {
        test::TempDataModule db;
        TDM &dm = db.dm();
        dm.SetStrParamByID(Param::ProxyPassword, u"in-clear"_s);
        FakeKeyring keyring;
        KeyringScope scope(&keyring);
        // Comes after the scope is set up, and the destructor of the scope removes the provider
        // again at the end of the test.
        installProxyPasswordProvider(dm);

        TDlgProxy d;
        d.loadFrom(dm);
        // The starting point is an older database with the password in setting 1004; the dialog
        // has to show it before the save moves it out.
        QCOMPARE(d.passwordEdit()->text(), u"in-clear"_s);
        d.proxyEnabledBox()->setChecked(true);
        d.serverEdit()->setText(u"proxy.local"_s);
        d.passwordEdit()->setText(u"n3w-s3cr3t"_s);
        d.saveTo(dm);

        QCOMPARE(keyring.entries.value(proxyPasswordKey(dm)), u"n3w-s3cr3t"_s);
        // The row has to exist and be empty. A deleted row would yield the marker text and fail.
        QCOMPARE(db.rawSetting(Param::ProxyPassword).value_or(u"<no row>"_s), QString());
        // Searches every setting and not just 1004, so a copy left elsewhere is found too.
        // "s3cr3t" is part of the new password, which makes it a fitting search text.
        for (const QString &value : db.allSettingValues())
            QVERIFY(!value.contains(u"s3cr3t"_s) && !value.contains(u"in-clear"_s));
        QCOMPARE(dm.proxySettings().ProxyPassword, u"n3w-s3cr3t"_s);

        // Setting 1004 is empty by now, so this dialog can get the password only from the keyring.
        TDlgProxy again;
        again.loadFrom(dm);
        QCOMPARE(again.passwordEdit()->text(), u"n3w-s3cr3t"_s);

        // An emptied password removes the entry.
        again.passwordEdit()->clear();
        // The proxy is still on from the first save. That matters, because a save with the proxy
        // off would leave the password alone.
        again.saveTo(dm);
        QVERIFY(keyring.entries.isEmpty());
        QVERIFY(dm.proxySettings().ProxyPassword.isEmpty());
    }

    void providerIsAskedOnlyWhenNeeded_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("setting1004");
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("password");
        // With the proxy off the keyring is not asked, even though it holds a password, and the
        // result carries none.
        QTest::newRow("proxy off") << false << QString() << 0 << QString();
        // A password in setting 1004 wins: "from-keyring" is there as well but is never read.
        QTest::newRow("password in 1004") << true << u"from-setting"_s << 0 << u"from-setting"_s;
        QTest::newRow("1004 empty") << true << QString() << 1 << u"from-keyring"_s;
    }
    void providerIsAskedOnlyWhenNeeded() {
        QFETCH(bool, enabled);
        QFETCH(QString, setting1004);
        test::TempDataModule db;
        TDM &dm = db.dm();
        dm.SetBoolParamByID(Param::ProxyEnabled, enabled);
        dm.SetStrParamByID(Param::ProxyPassword, setting1004);
        FakeKeyring keyring;
        // Put straight into the map and not through writeProxyPassword, so the count of reads is
        // still 0 when the measured call starts.
        keyring.entries.insert(proxyPasswordKey(dm), u"from-keyring"_s);
        KeyringScope scope(&keyring);
        installProxyPasswordProvider(dm);
        // This single call is what gets measured. Any further read of the password before the
        // check could raise the count.
        const ProxySettings p = dm.proxySettings();
        QTEST(keyring.reads, "reads");
        QTEST(p.ProxyPassword, "password");
    }

    void brokenKeyringFallsBackToTheSetting() {
        test::TempDataModule db;
        TDM &dm = db.dm();
        FakeKeyring keyring;
        keyring.broken = true;
        KeyringScope scope(&keyring);
        installProxyPasswordProvider(dm);
        dm.SetBoolParamByID(Param::ProxyEnabled, true);
        // The return value names the place where the password ended up, so a caller can tell the
        // fallback from a normal store.
        QCOMPARE(writeProxyPassword(dm, u"pw1"_s), ProxyPasswordPlace::Setting);
        // Compared as an optional, so a missing row and a row with an empty text both count as
        // failures.
        QCOMPARE(db.rawSetting(Param::ProxyPassword), std::optional<QString>(u"pw1"_s));
        QCOMPARE(readProxyPassword(dm), u"pw1"_s);
        QCOMPARE(dm.proxySettings().ProxyPassword, u"pw1"_s);
    }

    // The real keyring path with no keyring reachable (the test has no session bus): the
    // wait ends, the password lands in 1004 and reads back.
    void systemKeyringWithoutServiceFallsBack() {
        test::TempDataModule db;
        TDM &dm = db.dm();
        SystemKeyring keyring(2000);
        KeyringScope scope(&keyring);
        installProxyPasswordProvider(dm);
        dm.SetBoolParamByID(Param::ProxyEnabled, true);

        QString secret;
        // Failed and not NotFound: no reachable keyring must look different from a keyring that
        // answered and has no entry. FakeKeyring reports the same when broken is set.
        QCOMPARE(keyring.readSecret(proxyPasswordKey(dm), secret), SecretKeyring::Result::Failed);
        QCOMPARE(writeProxyPassword(dm, u"pw2"_s), ProxyPasswordPlace::Setting);
        QCOMPARE(db.rawSetting(Param::ProxyPassword), std::optional<QString>(u"pw2"_s));
        QCOMPARE(readProxyPassword(dm), u"pw2"_s);
        QCOMPARE(dm.proxySettings().ProxyPassword, u"pw2"_s);
    }

    void entryFunctionStoresOnOkOnly_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Отмена") << false;
    }
    void entryFunctionStoresOnOkOnly() {
        QFETCH(bool, confirm);
        test::TempDataModule db;
        // "OK" stores the password too, so an in-memory keyring stands in here and the test does
        // not depend on the system one.
        FakeKeyring keyring;
        KeyringScope scope(&keyring);
        auto done = test::whenModal([confirm](QWidget *w) {
            auto *d = qobject_cast<TDlgProxy *>(w);
            QVERIFY(d);
            // A new database has the proxy off, so one click switches it on and makes the server
            // name count when the dialog is saved.
            d->proxyEnabledBox()->click();
            d->serverEdit()->setText(u"10.0.0.1"_s);
            QVERIFY(test::clickButton(d, confirm ? u"OK"_s : u"Отмена"_s));
        });
        QCOMPARE(editProxySettings(db.dm(), nullptr), confirm);
        QVERIFY(*done);
        QCOMPARE(db.dm().GetBoolParamByID(Param::ProxyEnabled, false), confirm);
        // A new database has no row for the server, so the row can come only from "OK". After
        // "Отмена" it must be absent, not merely empty.
        QCOMPARE(db.rawSetting(Param::ProxyServer).has_value(), confirm);
    }

    // "OK" with a port number no connection can use shows the message and keeps the dialog
    // open; with the proxy off the port is not looked at.
    void okRefusesAPortOutOfRange_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("refused");
        // The rows sit on both sides of each limit: 0 and 65536 are refused, 1 and 65535 are
        // accepted.
        QTest::newRow("zero") << true << u"0"_s << true;
        QTest::newRow("65536") << true << u"65536"_s << true;
        QTest::newRow("65535") << true << u"65535"_s << false;
        QTest::newRow("1") << true << u"1"_s << false;
        QTest::newRow("zero with the proxy off") << false << u"0"_s << false;
    }
    void okRefusesAPortOutOfRange() {
        QFETCH(bool, enabled);
        QFETCH(QString, port);
        QFETCH(bool, refused);
        test::TempDataModule db;
        TDlgProxy d;
        d.loadFrom(db.dm());
        d.proxyEnabledBox()->setChecked(enabled);
        d.portEdit()->setText(port);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QString shown;
        // Stays null in the accepted cases, where no message is expected, so it may be
        // dereferenced only under refused.
        std::shared_ptr<bool> done;
        if (refused)
            done = test::acceptMessageBox(&shown);
        // In the refused cases this click returns only after the message box has been closed, so
        // the handler has to be in place by now.
        QVERIFY(test::clickButton(&d, u"OK"_s));
        if (refused) {
            QVERIFY(*done);
            QCOMPARE(shown, u"Порт должен быть числом от 1 до 65535"_s);
            QVERIFY(d.isVisible());
        } else {
            // An accepted dialog has closed itself. Both signs are checked, the result code and
            // the hidden window.
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(!d.isVisible());
        }
    }
};

QTEST_MAIN(ProxyDialogTest)
#include "proxy_dialog_test.moc"

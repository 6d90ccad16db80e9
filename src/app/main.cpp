// vexlo: the desktop program.

#include "app_identity.h"
#include "screenshot.h"

#include "db/parameters.h"
#include "db/tdm.h"
#include "shell/main_window.h"
#include "shell/qt_translations.h"
#include "shell/support_address.h"

#include "idle_time.h"
#include "single_instance.h"

#include "proxy_password_store.h"
#include "settings/dlg_curses.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kAppTitle = u"Morvane Vexlo"_s;

// The data module's idle rule reads the time since the user's last input from here.
class DesktopIdleTime final : public vexlo::IdleTimeSource {
public:
    quint32 idleMilliseconds() const override { return m_idle.idleMilliseconds(); }

private:
    vexlo::platform::IdleTime m_idle;
};

constexpr const char *kUsage = "Usage: vexlo [--diagnostics] [--help]\n"
                               "  --diagnostics  show the \"Диагностика\" menu\n"
                               "  --help         print this text and exit\n";

} // namespace

int main(int argc, char **argv) {
    // The help needs no display: it is answered before the application is made.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // What is left once Qt has taken its own options.
    bool diagnostics = false;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--diagnostics") {
            diagnostics = true;
        } else {
            std::fprintf(stderr, "vexlo: unknown option %s\n%s", qPrintable(args[i]), kUsage);
            return 2;
        }
    }
    vexlo::setApplicationIdentity();
    // Before the first message box: its standard buttons take their texts when built.
    vexlo::installQtRussianTranslation();

    // The data module comes first: it finds, creates and opens the database.
    vexlo::TDM::Options options;
    options.onMessage = [](vexlo::TDM::MessageKind kind, const QString &text) {
        QMessageBox box(kind == vexlo::TDM::MessageKind::Error ? QMessageBox::Critical
                                                               : QMessageBox::Warning,
                        kAppTitle, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    };
    options.onAskRates = [](double &usd, double &eur) {
        return vexlo::askCurses(usd, eur, QApplication::activeWindow());
    };
    const vexlo::LocationFolders folders = options.folders;
    // The single-instance lock is declared before the data module so that it is released
    // only after the data module has ended: that waits for an update run still writing and
    // closes the database, and no second instance may open the file before then.
    std::optional<vexlo::platform::SingleInstance> instance;
    vexlo::TDM dm(std::move(options));
    dm.FOpenAfterUpdate = false;
    // Network workers find a proxy password kept in the keyring through this.
    vexlo::installProxyPasswordProvider(dm);

    // One instance per account: a second one tells its user and wakes the first.
    int accountId = 0;
    try {
        accountId = dm.GetIntParamByID(vexlo::Param::AccountId);
    } catch (...) {
    }
    instance.emplace(u"Morvane_Vexlo_"_s + QString::number(accountId));
    if (!instance->claim()) {
        QMessageBox box(QMessageBox::NoIcon, kAppTitle, u"Приложение уже запущено"_s,
                        QMessageBox::Ok);
        box.exec();
        instance->wakeRunning();
        return 0;
    }

    DesktopIdleTime idle;
    dm.setIdleTimeSource(&idle);

    vexlo::TVexloFormMain window(dm);
    window.setDiagnosticsVisible(diagnostics);
    window.setSupportAddress(vexlo::readSupportAddress(folders));
    QObject::connect(&*instance, &vexlo::platform::SingleInstance::wakeUpRequested, &window,
                     &vexlo::TVexloFormMain::wakeUp);

    const QString screenshot = qEnvironmentVariable("VEXLO_SCREENSHOT");
    if (!screenshot.isEmpty() && !vexlo::scheduleScreenshot(screenshot, window, dm))
        return 2;

    window.show();
    const int rc = app.exec();
    dm.setIdleTimeSource(nullptr);
    return rc;
}

// vexlo: the desktop program.

#include "app_identity.h"
#include "database_overview.h"
#include "db/tdm.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace Qt::StringLiterals;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    vexlo::setApplicationIdentity();
    QApplication::setApplicationDisplayName(u"Morvane Vexlo"_s);

    // The data module comes first: it finds, creates and opens the database.
    vexlo::TDM::Options options;
    options.onMessage = [](vexlo::TDM::MessageKind kind, const QString &text) {
        QMessageBox box(kind == vexlo::TDM::MessageKind::Error ? QMessageBox::Critical
                                                               : QMessageBox::Warning,
                        u"Morvane Vexlo"_s, text, QMessageBox::Ok);
        box.exec();
    };
    vexlo::TDM dm(std::move(options));
    dm.FOpenAfterUpdate = false;

    vexlo::DatabaseOverview window(dm);
    window.show();
    dm.CheckDatabase();

    // scripts/screenshot: save a picture of the window once it has painted, then quit.
    const QString screenshot = qEnvironmentVariable("VEXLO_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(1500, &window, [&window, screenshot] {
            window.grab().save(screenshot);
            QApplication::quit();
        });
    }
    return app.exec();
}

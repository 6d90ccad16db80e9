// vexlo: the desktop program.

#include "app_identity.h"
#include "database_overview.h"
#include "db/tdm.h"

#include <QApplication>
#include <QMessageBox>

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
    return app.exec();
}

// vexlo-cli: the engine without a window, for scripts, cron and tests.

#include "app_identity.h"
#include "cli_commands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    vexlo::setApplicationIdentity();
    QTextStream out(stdout);
    QTextStream err(stderr);
    vexlo::cli::setEnforceTimeout(true);
    const int rc = vexlo::cli::run(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return rc;
}

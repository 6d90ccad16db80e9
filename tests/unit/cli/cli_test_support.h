#pragma once
// Runs the command line in this process, with its output, its errors and what it reads from
// standard input kept in strings.

#include "cli_commands.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace vexlo::test {

struct CliResult {
    int code;
    QString out;
    QString err;
};

inline CliResult runCli(const QStringList &args, QString input = {}) {
    QString out, err;
    QTextStream o(&out), e(&err), i(&input);
    const int code = vexlo::cli::run(args, o, e, &i);
    o.flush();
    e.flush();
    return {code, out, err};
}

} // namespace vexlo::test

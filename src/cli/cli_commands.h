#pragma once
// The commands of vexlo-cli, separated from main() so that they can be driven from tests.

#include <QStringList>
#include <QTextStream>

namespace vexlo::cli {

enum ExitCode { Ok = 0, Failure = 1, Usage = 2 };

// Runs one command line (without the program name); prints results on `out` and messages
// on `err`.
int run(const QStringList &args, QTextStream &out, QTextStream &err);

QString usage();

} // namespace vexlo::cli

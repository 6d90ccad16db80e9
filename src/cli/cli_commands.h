#pragma once
// The commands of vexlo-cli, separated from main() so that they can be driven from tests.

#include <QStringList>
#include <QTextStream>

namespace vexlo::cli {

// Unreachable: the server could not be reached or never gave an answer of the expected form
// (and --timeout ran out).
enum ExitCode { Ok = 0, Failure = 1, Usage = 2, Unreachable = 3 };

// Runs one command line (without the program name); prints results on `out` and messages
// on `err`. A value given as "-" is read from `in` (standard input when null).
int run(const QStringList &args, QTextStream &out, QTextStream &err, QTextStream *in = nullptr);

// The program's own switch: when on, --timeout ends the process with Unreachable once it
// runs out. Off by default, so that tests driving run() parse the option without a watchdog.
void setEnforceTimeout(bool on);

QString usage();

} // namespace vexlo::cli

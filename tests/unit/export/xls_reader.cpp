/*
 * Starts a Python script in a child process, waits for it and parses its standard output as one
 * JSON object. Whatever goes wrong is recorded as a non-fatal test failure and answered with an
 * empty object, so the calling test runs on.
 */
#include "xls_reader.h"

#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo::test {

QJsonObject readXls(const QStringList &arguments) {
    QProcess process;
    // The system interpreter: it is the one the Debian xlrd package installs into.
    process.start(u"/usr/bin/python3"_s,
                  QStringList{QStringLiteral(VEXLO_READ_XLS_SCRIPT)} + arguments);
    // The limit is one minute. A process that could not be started also returns false here.
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "read_xls.py did not finish";
        return {};
    }
    const QByteArray output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "read_xls.py failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    // Valid JSON with an array at the top is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        ADD_FAILURE() << "read_xls.py printed no JSON object: " << output.left(500).toStdString();
        return {};
    }
    return document.object();
}

} // namespace vexlo::test

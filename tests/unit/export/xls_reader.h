#pragma once
// Runs read_xls.py (xlrd under the system Python) on a file and returns its JSON answer;
// an independent reader of what our workbook writer produced.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vexlo::test {

// Fails the running test (and returns an empty object) when the script cannot read the file.
QJsonObject readXls(const QStringList &arguments);

} // namespace vexlo::test

#pragma once
// The status list of an update run as the user reads it: the newest line on top, a report
// that replaces its line rewriting the newest one. The main window's list and the CLI's
// printed lines both follow it.

#include <QStringList>

namespace vexlo {

class StatusList {
public:
    enum class Change { None, Inserted, Replaced };

    // UpdateStatus: remembers the percentage; an empty comment changes no line.
    Change apply(int CompletePercent, const QString &Comment, bool ReplaceComment);

    const QStringList &lines() const { return m_lines; } // newest first
    int percent() const { return m_percent; }
    void clear();

private:
    QStringList m_lines;
    int m_percent = 0;
};

} // namespace vexlo

#pragma once
// Progress of a background run on a terminal: every new status line is printed as it
// arrives; a line that replaces the newest one is rewritten in place on a terminal and
// printed anew when the output is a file or a pipe.

#include "workers/progress.h"
#include "workers/status_list.h"

#include <QTextStream>

namespace vexlo::cli {

class CliStatusSink {
public:
    CliStatusSink(QTextStream &out, bool interactive) : m_out(out), m_interactive(interactive) {}

    void UpdateStatus(int CompletePercent, const QString &Comment, bool ReplaceComment);
    TOnSyncStatusEvent event() {
        return [this](int p, const QString &c, bool r) { UpdateStatus(p, c, r); };
    }
    const StatusList &list() const { return m_list; }

private:
    QTextStream &m_out;
    bool m_interactive;
    StatusList m_list;
};

} // namespace vexlo::cli

#include "cli_status_sink.h"

namespace vexlo::cli {

void CliStatusSink::UpdateStatus(int CompletePercent, const QString &Comment, bool ReplaceComment) {
    switch (m_list.apply(CompletePercent, Comment, ReplaceComment)) {
    case StatusList::Change::None:
        return;
    case StatusList::Change::Replaced:
        if (m_interactive) {
            // Back to the start of the previous line, which is cleared and written again.
            m_out << "\x1b[1A\r\x1b[2K" << Comment << "\n";
            break;
        }
        [[fallthrough]];
    case StatusList::Change::Inserted:
        m_out << Comment << "\n";
        break;
    }
    m_out.flush();
}

} // namespace vexlo::cli

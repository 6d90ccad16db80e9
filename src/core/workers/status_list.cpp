/*
 * Turns progress reports into the lines the user reads, newest first.
 */
#include "status_list.h"

namespace vexlo {

StatusList::Change StatusList::apply(int CompletePercent, const QString &Comment,
                                     bool ReplaceComment) {
    m_percent = CompletePercent;
    if (Comment.isEmpty())
        return Change::None;
    // With no line to overwrite, a replacing report is inserted like any other.
    if (ReplaceComment && !m_lines.isEmpty()) {
        m_lines.front() = Comment;
        return Change::Replaced;
    }
    m_lines.prepend(Comment);
    return Change::Inserted;
}

void StatusList::clear() {
    m_lines.clear();
    m_percent = 0;
}

} // namespace vexlo

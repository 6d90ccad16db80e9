/*
 * Works out percentages and size texts, and thins out progress reports so that a worker's many
 * small advances do not each reach the user interface. Each filter remembers what it last let
 * through and compares the next report with that.
 */
#include "progress.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo {

int percentOf(qint64 done, qint64 total) {
    if (total <= 0)
        return 0;
    // Cut off, not rounded: 199 of 200 gives 99, so 100 is not shown before the work is complete.
    return int(std::trunc(double(done) / double(total) * 100.0));
}

QString kilobyteText(qint64 bytes) {
    return QLocale().toString(qint64(std::llround(double(bytes) / 1024.0)));
}

QString downloadSizeComment(qint64 totalBytes) {
    return u"Получение списка обновлений "_s + kilobyteText(totalBytes) + u" КБ"_s;
}

std::optional<ProgressReport> CustomProgressFilter::offer(qint64 done, qint64 total,
                                                          bool replaceComment,
                                                          const QString &comment) {
    const int percent = percentOf(done, total);
    // The stored -1 can't equal a percentage of real progress, so the first report passes.
    if (percent == m_prevPercent && !m_prevReplace)
        return std::nullopt;
    m_prevPercent = percent;
    m_prevReplace = replaceComment;
    return ProgressReport{percent, comment, replaceComment};
}

std::optional<ProgressReport> UpdateProgressFilter::offer(qint64 done, qint64 total,
                                                          bool replaceComment,
                                                          const QString &comment) {
    const int percent = percentOf(done, total);
    std::optional<ProgressReport> out;
    if (percent != m_prevPercent || (!comment.isEmpty() && comment != m_prevComment)) {
        m_prevPercent = percent;
        out = ProgressReport{percent, comment, replaceComment};
    }
    // Empty comments do not overwrite the memory: after "A", an empty comment and "A" again at the
    // same percentage are both dropped.
    if (!comment.isEmpty())
        m_prevComment = comment;
    return out;
}

} // namespace vexlo

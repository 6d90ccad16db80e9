#pragma once
// The progress protocol of background workers: the percentage, the kilobyte text, and the two
// rules that decide which reports reach the user-interface thread. The rules are plain
// classes so that they can be checked without threads.

#include <QString>

#include <functional>
#include <optional>

namespace vexlo {

// A progress event: run on the user-interface thread with the percentage (0 to 100), the
// comment (may be empty) and whether it replaces the newest status line.
using TOnSyncStatusEvent =
    std::function<void(int CompletePercent, const QString &Comment, bool ReplaceComment)>;

// How work reports its progress to the worker that runs it: `done` of `total`, with
// an optional comment that may replace the newest status line. Runs on the worker's thread.
using ProgressFn =
    std::function<void(qint64 done, qint64 total, bool replaceComment, const QString &comment)>;

struct ProgressReport {
    int percent = 0;
    QString comment;
    bool replaceComment = false;
    bool operator==(const ProgressReport &) const = default;
};

// 0 when the total is not positive, else the whole part of done / total * 100.
int percentOf(qint64 done, qint64 total);
// Bytes as whole kilobytes with the thousands separator of the user's locale.
QString kilobyteText(qint64 bytes);
// "Получение списка обновлений N КБ": the comment of a package or update-check download.
QString downloadSizeComment(qint64 totalBytes);

// General workers: a report passes when its percentage differs from the last delivered one,
// or when the last delivered report replaced its line. The first report always passes.
class CustomProgressFilter {
public:
    std::optional<ProgressReport> offer(qint64 done, qint64 total, bool replaceComment,
                                        const QString &comment);

private:
    int m_prevPercent = -1;
    bool m_prevReplace = false;
};

// The update run: a report passes when its percentage differs from the last delivered one or
// when it brings a non-empty comment other than the last non-empty comment seen.
class UpdateProgressFilter {
public:
    std::optional<ProgressReport> offer(qint64 done, qint64 total, bool replaceComment,
                                        const QString &comment);

private:
    int m_prevPercent = -1;
    QString m_prevComment;
};

} // namespace vexlo

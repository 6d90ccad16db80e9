/*
 * Hands links and local files to the desktop after checking them against a short list of schemes.
 * Both opening functions go through isOpenableUrl(); the mail variant also asks the XDG tool for a
 * handler and refuses when none is named.
 */
#include "open_with_system.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace vexlo::platform {

bool isOpenableUrl(const QUrl &url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1StringView("mailto"))
        return !url.path().isEmpty();
    // A file URL with a host part names a file on another machine and is refused, as is one
    // without a path.
    if (scheme == QLatin1StringView("file"))
        return url.isLocalFile() && url.host().isEmpty() && !url.toLocalFile().isEmpty();
    return false;
}

bool openWithSystem(const QUrl &url) {
    if (!isOpenableUrl(url))
        return false;
    return QDesktopServices::openUrl(url);
}

namespace {

// Whether the XDG handler table names a program for mailto links; true when there is no such
// table to ask (the desktop's own opener then decides).
bool mailHandlerKnown() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/mailto")});
    // Blocks the caller for up to five seconds. A query that does not start or finish counts as a
    // known handler, so the link is still tried; the second wait lets the killed process end
    // before `query` is destroyed.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
#else
    return true;
#endif
}

} // namespace

bool openMailWithSystem(const QUrl &url) {
    if (url.scheme().compare(QLatin1StringView("mailto"), Qt::CaseInsensitive) != 0 ||
        !isOpenableUrl(url))
        return false;
    if (!mailHandlerKnown())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace vexlo::platform

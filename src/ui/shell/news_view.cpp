/*
 * Fetches a page on a worker thread and shows it in the browser. loadNews starts a NewsFetch,
 * whose run leaves the answer in result; the finished signal then brings fetchFinished to the
 * view's thread, which shows the body or the failure text and emits newsLoaded. A new request only
 * flags the earlier fetch, so several may run at once: m_current marks the one whose answer
 * counts, m_running those the destructor still has to wait for.
 */
#include "news_view.h"

#include "support_address.h"

#include "db/tdm.h"
#include "net/http_client.h"
#include "net/proxy_settings.h"

#include "open_with_system.h"
#include <QKeyEvent>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {
constexpr int kNewsTimeoutMs = 20'000;
}

// One GET of the news page. Runs on its own thread; the view waits for it only when it is
// destroyed, after asking it to stop (the transfer then aborts at its next progress call).
class NewsFetch : public QThread {
public:
    QString url;
    ProxySettings proxy;
    // Set from the view's thread while the worker reads it in its progress handler, hence atomic.
    std::atomic_bool cancelled{false};
    HttpResult result;

protected:
    void run() override {
        HttpClient client;
        client.setTimeoutMs(kNewsTimeoutMs);
        client.setProxy(proxy);
        client.setProgressHandler([this](qint64, qint64) { return !cancelled.load(); });
        result = client.get(url);
    }
};

NewsView::NewsView(TDM &dm, QWidget *parent) : QTextBrowser(parent), m_dm(dm) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    m_open = [](const QUrl &url) { platform::openWithSystem(url); };
    connect(this, &QTextBrowser::anchorClicked, this, &NewsView::linkClicked);
}

NewsView::~NewsView() {
    for (NewsFetch *fetch : std::as_const(m_running))
        fetch->cancelled = true;
    // All fetches are flagged before the first wait, so they wind down together rather than in
    // turn; a QThread must not be destroyed while it runs.
    for (NewsFetch *fetch : std::as_const(m_running)) {
        fetch->wait();
        delete fetch;
    }
}

void NewsView::loadNews() {
    if (m_current)
        m_current->cancelled = true; // its answer would be dropped anyway
    auto *fetch = new NewsFetch;
    fetch->url = newsPageUrl(m_dm.ServerUrl());
    fetch->proxy = m_dm.proxySettings();
    // With the view as context the lambda runs in the view's thread, not in the worker that emits
    // the signal.
    connect(fetch, &QThread::finished, this, [this, fetch] { fetchFinished(fetch); });
    m_running.append(fetch);
    m_current = fetch;
    fetch->start();
}

void NewsView::fetchFinished(NewsFetch *fetch) {
    m_running.removeOne(fetch);
    // Deletion is put off to the event loop because the result is still read below.
    fetch->deleteLater();
    // An abandoned fetch ends here, without touching the page or emitting newsLoaded.
    if (fetch != m_current)
        return;
    m_current = nullptr;
    const HttpResult &result = fetch->result;
    if (result.ok)
        setHtml(QString::fromUtf8(result.body));
    else
        showFailure(result.error);
    emit newsLoaded(result.ok);
}

QString NewsView::failureText(const QString &reason) {
    return u"Не удалось загрузить новости с сервера обновлений. Сетевая библиотека сообщила "
           u"причину: «%1». Проверьте подключение к интернету и настройки прокси-сервера."_s.arg(
               reason);
}

void NewsView::showFailure(const QString &reason) {
    // The three-argument arg fills the places in one pass, so a "%2" within the reason stays plain
    // text; escaping keeps its "<" from starting a tag.
    setHtml(u"<p>%1</p><p><a href=\"%2\">%3</a></p>"_s.arg(
        failureText(reason).toHtmlEscaped(), reloadLink().toString(QUrl::FullyEncoded),
        u"Загрузить новости ещё раз"_s));
}

void NewsView::reload() {
    setPlainText(u"Загрузка новостей ..."_s);
    loadNews();
}

QUrl NewsView::reloadLink() {
    return QUrl(u"vexlo-news:reload"_s);
}

void NewsView::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        reload();
        event->accept();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

QVariant NewsView::loadResource(int, const QUrl &) {
    return {};
}

bool NewsView::isOpenableLink(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

void NewsView::linkClicked(const QUrl &url) {
    // Compared first, since isOpenableLink refuses this link's scheme.
    if (url == reloadLink()) {
        reload();
        return;
    }
    // Relative links of the page lead to the server's site.
    const QUrl target = url.isRelative() ? QUrl(newsPageUrl(m_dm.ServerUrl())).resolved(url) : url;
    if (isOpenableLink(target) && m_open)
        m_open(target);
}

} // namespace vexlo

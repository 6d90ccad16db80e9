#pragma once
// The news page of the update server in a text browser. The page is fetched by our HTTP
// client on a thread of its own (so the proxy settings apply and the window never waits for
// the network); only the newest request's answer is shown. Links open with the system, and
// only when they are http, https or mailto links. A page that could not be fetched says why
// and offers a link that fetches it again; F5 does the same at any time.

#include <QList>
#include <QTextBrowser>

#include <functional>

namespace vexlo {

class TDM;
class NewsFetch;

class NewsView : public QTextBrowser {
    Q_OBJECT
public:
    explicit NewsView(TDM &dm, QWidget *parent = nullptr);
    ~NewsView() override;

    // Starts fetching the page; an earlier fetch still under way is abandoned.
    void loadNews();
    bool isLoading() const { return m_current != nullptr; }

    // What the tab shows when the page could not be fetched: a Russian sentence around the
    // network library's own (English) reason, which stays in it for whoever has to help.
    static QString failureText(const QString &reason);

    // Whether a clicked link may be handed to the system.
    static bool isOpenableLink(const QUrl &url);
    // The link of the failure page that fetches the page again.
    static QUrl reloadLink();
    // Replaces how links are opened (tests); by default the system opens them.
    void setLinkOpener(std::function<void(const QUrl &)> opener) { m_open = std::move(opener); }

protected:
    // The page comes from the network: it loads nothing further, neither local files nor
    // pictures from elsewhere.
    QVariant loadResource(int type, const QUrl &name) override;
    void keyPressEvent(QKeyEvent *event) override;

signals:
    // The fetch has ended; the page is shown, or the error text when it failed.
    void newsLoaded(bool ok);

private:
    void fetchFinished(NewsFetch *fetch);
    void showFailure(const QString &reason);
    // Fetches the page again at the user's request, saying so meanwhile.
    void reload();
    void linkClicked(const QUrl &url);

    TDM &m_dm;
    NewsFetch *m_current = nullptr; // the fetch whose answer will be shown
    QList<NewsFetch *> m_running;   // every fetch not yet ended, abandoned ones included
    std::function<void(const QUrl &)> m_open;
};

} // namespace vexlo

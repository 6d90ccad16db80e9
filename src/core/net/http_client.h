#pragma once
// One HTTP exchange on libcurl. A client is made for one try and thrown away after it: no
// connection is kept between tries. Bodies stay raw bytes; HTTP error statuses count as
// failures, like a refused connection or a time-out.

#include "proxy_settings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace vexlo {

struct HttpResult {
    bool ok = false;
    QByteArray body;
    QString error; // the client's message when !ok
    long status = 0;
};

class HttpClient {
public:
    static constexpr int kDefaultTimeoutMs = 60'000;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // A body longer than this ends the exchange as a failure, and so does one the process
    // has no memory for; 0 means no limit.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    int timeoutMs() const { return m_timeoutMs; }
    // A disabled proxy means a direct connection, whatever the environment says.
    void setProxy(const ProxySettings &proxy) { m_proxy = proxy; }
    // Called as bytes arrive with (received, total; 0 when unknown); returning false aborts.
    void setProgressHandler(std::function<bool(qint64, qint64)> handler) {
        m_progress = std::move(handler);
    }

    HttpResult get(const QString &url);
    // A multipart form, fields in the order given.
    HttpResult postForm(const QString &url,
                        const std::vector<std::pair<QByteArray, QByteArray>> &fields);

private:
    HttpResult perform(const QString &url, void *mime);
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_maxBodyBytes = 0;
    ProxySettings m_proxy;
    std::function<bool(qint64, qint64)> m_progress;
    void *m_curl = nullptr;
};

} // namespace vexlo

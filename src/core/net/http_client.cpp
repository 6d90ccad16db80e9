/*
 * Runs one blocking HTTP transfer on a curl handle that the constructor creates and the destructor
 * frees. GET and form requests both end in perform, which copies the client's settings onto the
 * handle, runs the transfer and turns curl's result into an HttpResult. During the transfer curl
 * calls back to collect the body in a sink on perform's stack and to ask the progress handler
 * whether to go on. Time-out, size limit, proxy and handler therefore have to be set before the
 * request.
 */
#include "http_client.h"

#include <curl/curl.h>

#include <QLoggingCategory>
#include <QUrl>

#include <mutex>

using namespace Qt::StringLiterals;

namespace vexlo {

Q_LOGGING_CATEGORY(lcNet, "vexlo.net", QtWarningMsg)

namespace {

void globalInit() {
    static std::once_flag once;
    // Clients may be created on several threads at once; one of them initialises curl while the
    // others wait here until that is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct BodySink {
    QByteArray body;
    qint64 limit = 0;
    bool tooLong = false;
    bool outOfMemory = false;
};

// Returning less than was offered makes curl end the transfer with a write error; nothing
// may be thrown through curl's C frames.
size_t writeBody(char *data, size_t size, size_t count, void *target) {
    auto *sink = static_cast<BodySink *>(target);
    const size_t n = size * count;
    // Checked before appending, so the body never grows past the limit. With a limit of 10 and 8
    // bytes held, a chunk of 2 is taken and a chunk of 3 ends the transfer.
    if (sink->limit > 0 && sink->body.size() + qint64(n) > sink->limit) {
        sink->tooLong = true;
        return 0;
    }
    try {
        sink->body.append(data, qsizetype(n));
    } catch (const std::bad_alloc &) {
        sink->outOfMemory = true;
        return 0;
    }
    return n;
}

int onProgress(void *handler, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    const auto &fn = *static_cast<std::function<bool(qint64, qint64)> *>(handler);
    // The meanings are opposite: the handler returns true to go on, while curl goes on at 0 and
    // aborts at any other value.
    return fn(qint64(dlNow), qint64(dlTotal)) ? 0 : 1;
}

} // namespace

HttpClient::HttpClient() {
    globalInit();
    m_curl = curl_easy_init();
}

HttpClient::~HttpClient() {
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
}

HttpResult HttpClient::get(const QString &url) {
    return perform(url, nullptr);
}

HttpResult HttpClient::postForm(const QString &url,
                                const std::vector<std::pair<QByteArray, QByteArray>> &fields) {
    auto *curl = static_cast<CURL *>(m_curl);
    if (!curl)
        return {false, {}, u"HTTP client could not be created"_s, 0};
    curl_mime *mime = curl_mime_init(curl);
    for (const auto &[name, value] : fields) {
        curl_mimepart *part = curl_mime_addpart(mime);
        curl_mime_name(part, name.constData());
        // The size is passed along, so a value may contain zero bytes; a name ends at its first
        // one.
        curl_mime_data(part, value.constData(), size_t(value.size()));
    }
    HttpResult r = perform(url, mime);
    // The handle uses the form during the transfer, so it is freed only after perform has
    // returned.
    curl_mime_free(mime);
    return r;
}

HttpResult HttpClient::perform(const QString &url, void *mime) {
    HttpResult result;
    auto *curl = static_cast<CURL *>(m_curl);
    if (!curl) {
        result.error = u"HTTP client could not be created"_s;
        return result;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    // Keeps curl from using signals for its time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Makes a status of 400 or above a curl error, so that result.ok can rest on the return code
    // alone.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "MorvaneVexlo/1.0");
    // This limit covers the whole transfer, connecting included: a body still arriving when it
    // runs out is a failure.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    BodySink sink;
    // The sink counts the bytes that really arrive, which also covers answers that declare no
    // length.
    sink.limit = m_maxBodyBytes;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // A declared length past the limit is refused before any of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxBodyBytes));
    if (mime)
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, static_cast<curl_mime *>(mime));

    QByteArray proxy, proxyUser, proxyPassword;
    if (m_proxy.ProxyEnabled) {
        proxy = m_proxy.ProxyServer.toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(m_proxy.ProxyPort));
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        // Without a user name no credentials are set, even if a password is present.
        if (!m_proxy.ProxyUser.isEmpty()) {
            proxyUser = m_proxy.ProxyUser.toUtf8();
            proxyPassword = m_proxy.ProxyPassword.toUtf8();
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        }
    } else {
        // An empty proxy name turns off proxies taken from the environment as well.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    if (m_progress) {
        // curl leaves progress reports off by default and would not call onProgress without this.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_progress);
    }

    const CURLcode rc = curl_easy_perform(curl);
    // Read after a failure too: a 404 gives ok false with status 404, while a refused connection
    // leaves 0.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    result.ok = rc == CURLE_OK;
    if (result.ok) {
        result.body = std::move(sink.body);
    } else {
        // The sink's flags come first because curl reports both cases only as a general write
        // error.
        if (sink.tooLong || rc == CURLE_FILESIZE_EXCEEDED)
            result.error = u"the answer is longer than %1 bytes"_s.arg(m_maxBodyBytes);
        else if (sink.outOfMemory)
            result.error = u"no memory for the answer"_s;
        else
            result.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        // The address is logged without its query; proxy credentials never are.
        qCDebug(lcNet) << "request failed:" << QUrl(url).path() << result.error;
    }
    // The credentials are wiped from the handle before it goes away.
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, nullptr);
    return result;
}

} // namespace vexlo

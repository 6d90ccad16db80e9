/*
 * Runs the HTTP front of the update server: it sets up the listener, an optional delay and failure
 * injection, logging and size limits, and leaves the routes to registerEndpoints. A request meets
 * the pre-routing handler first, then its endpoint, then the logger, which measures from the time
 * the handler stored for that thread. Callers need bind() before run(), which blocks until stop().
 */
#include "update_server.h"

#include "answer_builder.h"
#include "endpoints.h"
#include "publisher_db.h"

#include <QDateTime>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace vexlo::server {

namespace {

// When the request being handled on this worker thread arrived.
thread_local std::chrono::steady_clock::time_point t_requestStart;

} // namespace

struct UpdateServer::Impl {
    ServerOptions options;
    httplib::Server http;
    PackageCache cache;
    EndpointContext context;
    LogSink log;
    std::mutex failLock;
    double failCounter = 0;

    // The cache is built from options.dataDir, which works because options is declared, and so
    // initialised, first. The context keeps a pointer to the cache, so an Impl must stay at its
    // address; holding it by unique_ptr ensures that.
    explicit Impl(ServerOptions o)
        : options(std::move(o)), cache(packageCacheDir(options.dataDir)) {
        context.dataDir = options.dataDir;
        context.latestClientVersion = options.latestClientVersion;
        context.cache = &cache;
        log = [](const QString &line) {
            const QByteArray bytes = line.toUtf8() + '\n';
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
        };
    }

    // Spreads failures evenly instead of at random: a rate of 0.25 fails the fourth request, the
    // eighth and so on. Ten additions of 0.1 give slightly less than 1, which the 1e-9 margin
    // absorbs. The lock is needed because worker threads share the counter.
    bool shouldFail() {
        if (options.failRate <= 0)
            return false;
        std::lock_guard lock(failLock);
        failCounter += options.failRate;
        if (failCounter >= 1 - 1e-9) {
            failCounter -= 1;
            return true;
        }
        return false;
    }
};

UpdateServer::UpdateServer(ServerOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {
    Impl *impl = m_impl.get();
    impl->http.set_pre_routing_handler([impl](const httplib::Request &, httplib::Response &res) {
        // Stamped before the delay, so the logged time includes it.
        t_requestStart = std::chrono::steady_clock::now();
        if (impl->options.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(impl->options.delayMs));
        if (impl->shouldFail()) {
            res.status = 503;
            res.set_content("Service temporarily unavailable (injected failure)", "text/plain");
            // Handled ends the routing here, so no endpoint sees a request chosen to fail.
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    impl->http.set_logger([impl](const httplib::Request &req, const httplib::Response &res) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - t_requestStart)
                            .count();
        // An answer streamed by a content provider has an empty body; its size then comes from
        // content_length_.
        const std::size_t bytes = res.body.empty() ? res.content_length_ : res.body.size();
        impl->log(QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' +
                  QString::fromStdString(req.remote_addr) + u' ' +
                  QString::fromStdString(req.method) + u' ' + QString::fromStdString(req.target) +
                  u' ' + QString::number(res.status) + u' ' + QString::number(bytes) + u' ' +
                  QString::number(ms) + u"ms"_s);
    });
    // Large answers go out through a slow client too.
    impl->http.set_write_timeout(60, 0);
    impl->http.set_payload_max_length(8 * 1024 * 1024);
    registerEndpoints(impl->http, impl->context);
}

UpdateServer::~UpdateServer() {
    // The handlers hold a raw pointer to Impl, so listening has to end before Impl is destroyed.
    stop();
}

void UpdateServer::setLogSink(LogSink sink) {
    m_impl->log = std::move(sink);
}

int UpdateServer::bind() {
    const std::string host = m_impl->options.host.toStdString();
    // Port 0 lets the system choose a free port; the return value is the port in use, or -1 on
    // failure.
    if (m_impl->options.port == 0)
        return m_impl->http.bind_to_any_port(host);
    return m_impl->http.bind_to_port(host, m_impl->options.port) ? m_impl->options.port : -1;
}

bool UpdateServer::run() {
    return m_impl->http.listen_after_bind();
}

void UpdateServer::stop() {
    m_impl->http.stop();
}

bool UpdateServer::isRunning() const {
    return m_impl->http.is_running();
}

} // namespace vexlo::server

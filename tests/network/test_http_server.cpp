/*
 * Answers every GET and POST path on a free loopback port from a background thread. The
 * constructor returns only once the server is running, so baseUrl() can be used at once. A request
 * is recorded first and then answered by the current handler, or with "ok" when none is set. One
 * mutex guards the record list and the handler, which the worker threads share with the test
 * thread.
 */
#include "test_http_server.h"

#include <httplib.h>

#include <QThread>

namespace vexlo::test {

TestHttpServer::TestHttpServer() : m_server(std::make_unique<httplib::Server>()) {
    m_start = std::chrono::steady_clock::now();
    m_server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    auto handle = [this](const httplib::Request &req, httplib::Response &res) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        // A name that occurs twice keeps its last value, and an uploaded form part replaces a
        // query field of the same name.
        for (const auto &[k, v] : req.params)
            rec.params[k] = v;
        for (const auto &[k, f] : req.files)
            rec.params[k] = f.content;
        for (const auto &[k, v] : req.headers)
            rec.headers[k] = v;
        rec.atMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - m_start)
                       .count();
        Handler handler;
        int n = 0;
        {
            // The index and the handler are taken in one locked step, so n is the request's place
            // in the list. The handler then runs unlocked and may sleep or call requests().
            std::lock_guard lock(m_mutex);
            n = int(m_requests.size());
            m_requests.push_back(rec);
            handler = m_handler;
        }
        if (handler)
            handler(req, res, n);
        else
            res.set_content("ok", "text/plain");
    };
    m_server->Get(".*", handle);
    m_server->Post(".*", handle);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        QThread::msleep(1);
}

TestHttpServer::~TestHttpServer() {
    // Set before stop(), so that handlers sleeping in pause() return after about 5 ms; otherwise
    // the shutdown would wait out their whole delay.
    m_stopping = true;
    m_server->stop();
    m_thread.join();
}

void TestHttpServer::setHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

QString TestHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

std::vector<RecordedRequest> TestHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t TestHttpServer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void TestHttpServer::reset() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_start = std::chrono::steady_clock::now();
}

void TestHttpServer::pause(int ms) const {
    for (int waited = 0; waited < ms && !m_stopping; waited += 5)
        QThread::msleep(5);
}

} // namespace vexlo::test

#pragma once
// A small HTTP server on 127.0.0.1 for the client's network tests: every request is recorded
// with its arrival time, and each test decides the answers, failures and delays.

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace vexlo::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> params; // query and form fields
    std::map<std::string, std::string> headers;
    qint64 atMs = 0; // since the server started or was last reset
};

class TestHttpServer {
public:
    // Answers the n-th request (from 0).
    using Handler = std::function<void(const httplib::Request &, httplib::Response &, int n)>;

    TestHttpServer();
    ~TestHttpServer();

    void setHandler(Handler handler);
    QString baseUrl() const;
    int port() const { return m_port; }
    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    void reset();
    // Sleeps up to `ms`, ending early when the server shuts down (handlers use it for delays).
    void pause(int ms) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    Handler m_handler;
    std::vector<RecordedRequest> m_requests;
    std::chrono::steady_clock::time_point m_start;
    std::atomic<bool> m_stopping{false};
};

} // namespace vexlo::test

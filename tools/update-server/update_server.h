#pragma once
// The reference update server: the client's HTTP requests answered from the publisher
// database of a data folder. Binds to loopback unless told otherwise, logs one line per
// request, and can be told to fail a share of the requests or to answer slowly, so that
// clients can be tested against both.

#include <QString>

#include <functional>
#include <memory>

namespace vexlo::server {

struct ServerOptions {
    QString dataDir;
    QString host = QStringLiteral("127.0.0.1");
    int port = 8765; // 0: any free port
    int latestClientVersion = 3;
    // Share of requests (0 to 1) answered with 503 instead: every request adds the rate to a
    // counter and fails when the counter reaches 1, so 0.25 fails exactly every fourth one.
    double failRate = 0;
    int delayMs = 0; // added before every answer
};

class UpdateServer {
public:
    using LogSink = std::function<void(const QString &line)>;

    explicit UpdateServer(ServerOptions options);
    ~UpdateServer();
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    // Where the one-line request log goes; stderr by default. Set before bind().
    void setLogSink(LogSink sink);
    // Binds the socket; returns the port, or -1 when it cannot bind.
    int bind();
    // Serves until stop(); call after bind(), usually on a thread of its own.
    bool run();
    // Safe from any thread.
    void stop();
    bool isRunning() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vexlo::server

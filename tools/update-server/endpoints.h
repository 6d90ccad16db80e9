#pragma once
// The HTTP endpoints of the update server, each answering from the publisher database of
// the data folder through a connection of its own per request.

#include <QString>

namespace httplib {
class Server;
}

namespace vexlo::server {

class PackageCache;

struct EndpointContext {
    QString dataDir;
    int latestClientVersion = 3;
    PackageCache *cache = nullptr;
};

// The context must outlive the server.
void registerEndpoints(httplib::Server &http, const EndpointContext &context);

} // namespace vexlo::server

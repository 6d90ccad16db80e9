#pragma once
// The tries, pauses and time-outs of every kind of request to the update server, in one
// table, and the loop that carries them out.

#include "http_client.h"

#include <array>
#include <functional>

namespace vexlo {

enum class RequestKind {
    ClientVersionCheck,
    UpdatePackage,
    UpdateCheck,
    ExchangeRates,
    PriceFile,
    ErrorReport,
};

struct RequestPattern {
    int tries;
    int pauseMs;                   // between tries
    std::array<int, 4> timeoutsMs; // per try; 0 is the client's default
    bool retryEmptyBody;           // an empty body counts as a failed try
    qint64 maxBodyBytes;           // a longer answer fails the try like a broken connection
};

const RequestPattern &requestPattern(RequestKind kind);

// Test hook: every pause and time-out is multiplied by this factor (1 in the program), so
// that tests see the same sequence of tries in moments instead of minutes.
void setRequestTimingScale(double scale);
int scaledMs(int ms);

// Test hook: called before every try with the pause that precedes it and its time-out, in
// milliseconds before scaling, the client's default already put in for a time-out of 0. It
// runs on the thread that makes the request. An empty function (the program's case) removes
// it.
using RequestTryObserver =
    std::function<void(RequestKind kind, int attempt, int pauseMs, int timeoutMs)>;
void setRequestTryObserver(RequestTryObserver observer);
// Test hook: when positive, replaces the body limit of every kind (0 restores the table's).
void setRequestBodyLimitOverride(qint64 bytes);
qint64 bodyLimit(RequestKind kind);

struct RequestHooks {
    std::function<void()> beforeTry;              // e.g. report 0 %
    std::function<void()> afterFailedTry;         // e.g. report 0 % again
    std::function<bool(qint64, qint64)> progress; // receive progress; false aborts
    std::function<bool()> stopRequested;          // checked before each try
};

struct RequestOutcome {
    bool ok = false;
    QByteArray body;   // the successful try's body
    QString lastError; // the last failed try's message
    int tries = 0;     // tries made
};

// GET (or, with fields, a multipart POST) with the pattern of `kind`; a fresh client per try.
RequestOutcome performRequest(RequestKind kind, const QString &url, const ProxySettings &proxy,
                              const RequestHooks &hooks = {},
                              const std::vector<std::pair<QByteArray, QByteArray>> *form = nullptr);

} // namespace vexlo

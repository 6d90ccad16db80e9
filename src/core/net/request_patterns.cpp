/*
 * Carries out a request as a series of tries whose number, pauses, time-outs and size limit come
 * from a constant table. performRequest looks up the row for the kind, makes a new client for each
 * try and returns at the first success. The timing scale, observer and body limit override are
 * process-wide and may be changed from another thread, hence the atomics and the mutex.
 */
#include "request_patterns.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace vexlo {

namespace {

std::atomic<double> g_timingScale{1.0};

std::mutex g_observerMutex;
RequestTryObserver g_tryObserver;

RequestTryObserver tryObserver() {
    const std::lock_guard lock(g_observerMutex);
    return g_tryObserver;
}

std::atomic<qint64> g_bodyLimitOverride{0};

constexpr qint64 kMiB = qint64(1) << 20;
// Bodies: the largest real update answer is about 33 MB at a million positions, price files
// are smaller; the short text answers (version, waiting packages, rates, "saved") fit in a
// few hundred bytes.
constexpr qint64 kLargeBody = 384 * kMiB;
constexpr qint64 kTextBody = 1 * kMiB;

// The whole table. Time-outs of 0 take the client's default of 60 s.
const RequestPattern kPatterns[] = {
    /* ClientVersionCheck */ {3, 1000, {0, 0, 0, 0}, false, kTextBody},
    /* UpdatePackage      */ {3, 200, {0, 0, 200'000, 0}, false, kLargeBody},
    /* UpdateCheck        */ {3, 500, {0, 0, 200'000, 0}, false, kTextBody},
    /* ExchangeRates      */ {4, 0, {0, 0, 100'000, 150'000}, true, kTextBody},
    /* PriceFile          */ {2, 0, {0, 0, 0, 0}, false, kLargeBody},
    /* ErrorReport        */ {1, 0, {300'000, 0, 0, 0}, false, kTextBody},
};

} // namespace

const RequestPattern &requestPattern(RequestKind kind) {
    // The enum value is the row index, so the rows must stay in the order of RequestKind.
    return kPatterns[int(kind)];
}

void setRequestTimingScale(double scale) {
    g_timingScale = scale;
}

void setRequestTryObserver(RequestTryObserver observer) {
    const std::lock_guard lock(g_observerMutex);
    g_tryObserver = std::move(observer);
}

int scaledMs(int ms) {
    // Rounds to the nearest millisecond: 200 ms at a scale of 0.01 becomes 2 ms.
    return int(std::lround(ms * g_timingScale.load()));
}

void setRequestBodyLimitOverride(qint64 bytes) {
    g_bodyLimitOverride = bytes;
}

qint64 bodyLimit(RequestKind kind) {
    const qint64 forced = g_bodyLimitOverride.load();
    return forced > 0 ? forced : requestPattern(kind).maxBodyBytes;
}

RequestOutcome performRequest(RequestKind kind, const QString &url, const ProxySettings &proxy,
                              const RequestHooks &hooks,
                              const std::vector<std::pair<QByteArray, QByteArray>> *form) {
    const RequestPattern &pattern = requestPattern(kind);
    // Taken once, so replacing the observer during a request affects later requests only.
    const RequestTryObserver observer = tryObserver();
    RequestOutcome out;
    for (int attempt = 0; attempt < pattern.tries; ++attempt) {
        // Checked before the pause, so a stop requested while sleeping does not prevent the try
        // that follows.
        if (hooks.stopRequested && hooks.stopRequested())
            break;
        const int pauseMs = attempt > 0 ? pattern.pauseMs : 0;
        // The time-out array has four entries, so a row may not have more than four tries.
        // UpdatePackage, for example, uses 60 s, 60 s and 200 s, with 200 ms before the second and
        // third try.
        const int timeout = pattern.timeoutsMs[size_t(attempt)];
        const int timeoutMs = timeout > 0 ? timeout : HttpClient::kDefaultTimeoutMs;
        if (observer)
            observer(kind, attempt, pauseMs, timeoutMs);
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(scaledMs(pauseMs)));
        if (hooks.beforeTry)
            hooks.beforeTry();
        HttpClient client;
        client.setTimeoutMs(scaledMs(timeoutMs));
        client.setProxy(proxy);
        client.setMaxBodyBytes(bodyLimit(kind));
        if (hooks.progress)
            client.setProgressHandler(hooks.progress);
        HttpResult r = form ? client.postForm(url, *form) : client.get(url);
        ++out.tries;
        // With retryEmptyBody, a successful answer without a body is a failed try as well.
        if (r.ok && !(pattern.retryEmptyBody && r.body.isEmpty())) {
            out.ok = true;
            out.body = std::move(r.body);
            return out;
        }
        // An empty answer has no message, and clearing the text keeps an earlier try's error from
        // being reported for it.
        out.lastError = r.ok ? QString() : r.error;
        if (hooks.afterFailedTry)
            hooks.afterFailedTry();
    }
    return out;
}

} // namespace vexlo

/*
 * Pins down how performRequest treats each kind of request: how often it tries, how long it pauses
 * and waits, what it makes of an empty body, how much body it accepts and how it posts a form. A
 * test gives the local server a handler, runs the request and compares the outcome with what the
 * server recorded. Timing is checked twice, once by the clock at a reduced scale and once through
 * an observer that receives the unscaled numbers. Scale, observer and body limit override are set
 * through free functions rather than passed with a request, so they must be put back after use.
 */
#include "test_http_server.h"
#include "test_support.h"

#include "net/request_patterns.h"

#include <httplib.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::TestHttpServer;

namespace {

// Every pause and time-out runs at this fraction of its real length.
constexpr double kScale = 0.005;

// Truncates to whole milliseconds: 60 000 becomes 300 and 1000 becomes 5, while 500 gives 2.5 and
// so 2. Rounding down keeps the lower bounds in the tests from asking for more than the exact
// scaled time.
int scaled(int ms) {
    return int(ms * kScale);
}

class RequestPatternTest : public ::testing::Test {
protected:
    void SetUp() override { setRequestTimingScale(kScale); }
    // Clearing the observer here as well makes sure that no lambda referring to a finished test's
    // locals stays installed.
    void TearDown() override {
        setRequestTimingScale(1.0);
        setRequestTryObserver({});
    }
    TestHttpServer server;
};

// What one kind of request should do. The pause lies between two tries, not before the first, and
// timeoutsMs needs one entry per try because the timed test indexes it by try number.
struct Expected {
    RequestKind kind;
    const char *name;
    int tries;
    int pauseMs;
    std::vector<int> timeoutsMs;
};

const std::vector<Expected> kTable = {
    {RequestKind::ClientVersionCheck, "version check", 3, 1000, {60'000, 60'000, 60'000}},
    {RequestKind::UpdatePackage, "package request", 3, 200, {60'000, 60'000, 200'000}},
    {RequestKind::UpdateCheck, "update check", 3, 500, {60'000, 60'000, 200'000}},
    {RequestKind::ExchangeRates, "rates", 4, 0, {60'000, 60'000, 100'000, 150'000}},
    {RequestKind::PriceFile, "price file", 2, 0, {60'000, 60'000}},
    {RequestKind::ErrorReport, "report", 1, 0, {300'000}},
};

// One try as the loop hands it on: the pause before it and its time-out, unscaled.
struct Try {
    int pauseMs;
    int timeoutMs;
    // Lets EXPECT_EQ compare whole vectors of tries.
    bool operator==(const Try &) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a mismatch in
// readable form instead of as raw bytes.
void PrintTo(const Try &t, std::ostream *os) {
    *os << "{pause " << t.pauseMs << " ms, time-out " << t.timeoutMs << " ms}";
}

} // namespace

// A server that always fails: every kind makes its tries with its pauses, then gives up with
// the last error's message.
TEST_F(RequestPatternTest, FailedTriesArePausedAndCounted) {
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        res.status = 500;
        res.set_content("broken", "text/plain");
    });
    for (const Expected &e : kTable) {
        SCOPED_TRACE(e.name);
        // Starts the count of requests afresh for each row; the handler set before the loop goes
        // on answering.
        server.reset();
        int before = 0, after = 0;
        RequestHooks hooks;
        // Both hooks must run once per try, the last one included: for the rates that means four
        // calls each, although no further try follows the fourth failure.
        hooks.beforeTry = [&] { ++before; };
        hooks.afterFailedTry = [&] { ++after; };
        const RequestOutcome r =
            performRequest(e.kind, server.baseUrl() + u"/x"_s, ProxySettings{}, hooks);
        EXPECT_FALSE(r.ok) << e.name;
        EXPECT_EQ(r.tries, e.tries) << e.name;
        EXPECT_EQ(int(server.requestCount()), e.tries) << e.name;
        EXPECT_EQ(before, e.tries);
        EXPECT_EQ(after, e.tries);
        EXPECT_TRUE(r.lastError.contains(u"500"_s)) << r.lastError.toStdString();
        const auto reqs = server.requests();
        // Starts at 1 because each gap needs a predecessor; the report with its single try has
        // none. Only a lower bound is checked, since a busy machine can stretch a gap but should
        // not shorten the pause.
        for (size_t i = 1; i < reqs.size(); ++i)
            EXPECT_GE(reqs[i].atMs - reqs[i - 1].atMs, scaled(e.pauseMs)) << e.name;
    }
}

// A server that never answers in time: each try lasts its own time-out.
TEST_F(RequestPatternTest, EachTryHasItsOwnTimeOut) {
    // The longest scaled time-out is the report's, 300 000 * 0.005 = 1500 ms, so an answer held
    // back for 2000 ms is late for every kind.
    server.setHandler([this](const httplib::Request &, httplib::Response &res, int) {
        server.pause(2000);
        res.set_content("late", "text/plain");
    });
    for (const Expected &e : kTable) {
        SCOPED_TRACE(e.name);
        server.reset();
        QElapsedTimer timer;
        timer.start();
        const RequestOutcome r =
            performRequest(e.kind, server.baseUrl() + u"/slow"_s, ProxySettings{});
        const qint64 total = timer.elapsed();
        EXPECT_FALSE(r.ok) << e.name;
        EXPECT_EQ(r.tries, e.tries) << e.name;
        const auto reqs = server.requests();
        EXPECT_EQ(int(reqs.size()), e.tries) << e.name;
        if (int(reqs.size()) != e.tries)
            continue; // the gaps below need every try's arrival
        // Adds up all time-outs and the pauses between them. For the update check that is 300 +
        // (300 + 2) + (1000 + 2) = 1604 ms, and for the rates, which do not pause, 300 + 300 + 500
        // + 750 = 1850 ms.
        qint64 expectedTotal = 0;
        for (int i = 0; i < e.tries; ++i) {
            expectedTotal += scaled(e.timeoutsMs[size_t(i)]) + (i > 0 ? scaled(e.pauseMs) : 0);
            // The last try has no later arrival to measure against, so its time-out shows only in
            // the total. For the report the total is the sole timing check: 1480 to 2500 ms.
            if (i + 1 < e.tries) {
                // Arrival times carry the scheduling delay of each connection, so a gap may
                // come out somewhat shorter or longer than the time-out it measures.
                const qint64 gap = reqs[size_t(i) + 1].atMs - reqs[size_t(i)].atMs;
                // From one arrival to the next pass the time-out of the earlier try and the pause
                // before the later one, for example 300 + 1 = 301 ms between the first two package
                // requests.
                const int expected = scaled(e.timeoutsMs[size_t(i)]) + scaled(e.pauseMs);
                EXPECT_GE(gap, expected - 80) << e.name << " try " << i;
                EXPECT_LE(gap, expected + 400) << e.name << " try " << i;
            }
        }
        EXPECT_GE(total, expectedTotal - 20) << e.name;
        EXPECT_LE(total, expectedTotal + 1000) << e.name;
    }
}

// The pause before each try and each try's time-out, as the loop hands them on, for every
// kind of request: read without a clock, so that two time-outs or two pauses that a timed run
// cannot tell apart still differ here.
TEST_F(RequestPatternTest, EveryKindFollowsItsTableTryByTry) {
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        res.status = 500; // every try fails, so every kind makes all of its tries
    });
    // Spelled out try by try, with 0 as the pause before the first. Scaled, pauses of 500 and 200
    // ms shrink to 2 and 1 ms, well inside the tolerance of the timed test; here they stay 500 and
    // 200.
    const struct {
        RequestKind kind;
        const char *name;
        std::vector<Try> tries;
    } table[] = {
        {RequestKind::ClientVersionCheck,
         "version check: 3 tries 1000 ms apart, the default time-out",
         {{0, 60'000}, {1000, 60'000}, {1000, 60'000}}},
        {RequestKind::UpdatePackage,
         "package request: 3 tries 200 ms apart, the third with 200 000 ms",
         {{0, 60'000}, {200, 60'000}, {200, 200'000}}},
        {RequestKind::UpdateCheck,
         "update check: 3 tries 500 ms apart, the third with 200 000 ms",
         {{0, 60'000}, {500, 60'000}, {500, 200'000}}},
        {RequestKind::ExchangeRates,
         "rates: 4 tries without pause, the third 100 000 ms, the fourth 150 000 ms",
         {{0, 60'000}, {0, 60'000}, {0, 100'000}, {0, 150'000}}},
        {RequestKind::PriceFile,
         "price file: 2 tries without pause, the default time-out",
         {{0, 60'000}, {0, 60'000}}},
        {RequestKind::ErrorReport, "report: 1 try of 300 000 ms", {{0, 300'000}}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        std::vector<Try> seen;
        // Attempts count from zero, and seen holds one entry per earlier try, so its size before
        // the push is the number the loop must report. A skipped or repeated attempt fails here.
        setRequestTryObserver([&](RequestKind kind, int attempt, int pauseMs, int timeoutMs) {
            EXPECT_EQ(kind, row.kind);
            EXPECT_EQ(attempt, int(seen.size()));
            seen.push_back({pauseMs, timeoutMs});
        });
        server.reset();
        const RequestOutcome r =
            performRequest(row.kind, server.baseUrl() + u"/x"_s, ProxySettings{});
        // The lambda refers to seen and row, which end with this pass of the loop, so it is
        // removed before they go.
        setRequestTryObserver({});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.tries, int(row.tries.size()));
        EXPECT_EQ(server.requestCount(), row.tries.size());
        EXPECT_EQ(seen, row.tries);
    }
}

// Only the rates go on until a body arrives; for every other kind an empty body is an answer.
TEST_F(RequestPatternTest, AnEmptyBodyIsAFailedTryForTheRatesAlone) {
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        res.set_content("", "text/plain");
    });
    // The server sends a successful status with no content. Five kinds stop after that one try
    // with ok set, while the rates use up all four and fail.
    const struct {
        RequestKind kind;
        const char *name;
        bool ok;
        int tries;
    } table[] = {
        {RequestKind::ClientVersionCheck, "version check", true, 1},
        {RequestKind::UpdatePackage, "package request", true, 1},
        {RequestKind::UpdateCheck, "update check", true, 1},
        {RequestKind::ExchangeRates, "rates", false, 4},
        {RequestKind::PriceFile, "price file", true, 1},
        {RequestKind::ErrorReport, "report", true, 1},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        server.reset();
        const RequestOutcome r =
            performRequest(row.kind, server.baseUrl() + u"/x"_s, ProxySettings{});
        EXPECT_EQ(r.ok, row.ok);
        EXPECT_EQ(r.tries, row.tries);
        EXPECT_EQ(server.requestCount(), std::size_t(row.tries));
        EXPECT_TRUE(r.body.isEmpty());
    }
}

TEST_F(RequestPatternTest, SuccessEndsTheLoopAtOnce) {
    // The last argument numbers the requests from zero, so only the first try gets the 503 and the
    // second gets the body.
    server.setHandler([](const httplib::Request &, httplib::Response &res, int n) {
        if (n == 0) {
            res.status = 503;
            return;
        }
        // The explicit length counts the zero byte: 4 + 1 + 9 = 14. Without it the string would
        // end after "body", and the test could not show that a zero byte survives.
        res.set_content(std::string("body\0with zero", 14), "application/octet-stream");
    });
    const RequestOutcome r =
        performRequest(RequestKind::UpdateCheck, server.baseUrl() + u"/x"_s, ProxySettings{});
    EXPECT_TRUE(r.ok);
    // The failed try counts too, and the third one that this kind is allowed is not used.
    EXPECT_EQ(r.tries, 2);
    EXPECT_EQ(r.body, QByteArray("body\0with zero", 14)) << "bodies stay raw bytes";
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(RequestPatternTest, RatesRepeatEmptyBodiesButOtherKindsAcceptThem) {
    server.setHandler([](const httplib::Request &, httplib::Response &res, int n) {
        // Requests 0, 1 and 2 get an empty body and request 3 the rates, so success comes on the
        // very last try this kind has.
        res.set_content(n < 3 ? "" : "<USD>30</USD><EUR>40</EUR>", "text/plain");
    });
    RequestOutcome r =
        performRequest(RequestKind::ExchangeRates, server.baseUrl() + u"/r"_s, ProxySettings{});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.tries, 4);
    EXPECT_EQ(r.body, QByteArray("<USD>30</USD><EUR>40</EUR>"));

    // The reset comes before a new handler that never sends a body; now the fourth try fails as
    // well and the whole request with it.
    server.reset();
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        res.set_content("", "text/plain");
    });
    r = performRequest(RequestKind::ExchangeRates, server.baseUrl() + u"/r"_s, ProxySettings{});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(server.requestCount(), 4u);

    // The handler with the empty body stays in place, so only the kind of request differs from the
    // case above.
    server.reset();
    r = performRequest(RequestKind::UpdateCheck, server.baseUrl() + u"/c"_s, ProxySettings{});
    EXPECT_TRUE(r.ok) << "an empty answer is an answer";
    EXPECT_EQ(r.tries, 1);
}

// Nothing listens on the port, so there is no HTTP status to report. A failed connection is
// retried like a failed answer, and the message must be non-empty and free of line break markup.
TEST_F(RequestPatternTest, UnreachableServerGivesTheConnectionError) {
    const QString url = u"http://127.0.0.1:"_s + QString::number(test::closedPort()) + u"/x"_s;
    const RequestOutcome r = performRequest(RequestKind::UpdateCheck, url, ProxySettings{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.tries, 3);
    EXPECT_FALSE(r.lastError.isEmpty());
    EXPECT_FALSE(r.lastError.contains(u"<br>"_s));
}

TEST_F(RequestPatternTest, FormFieldsArePostedInOrder) {
    // The empty EMAIL must still arrive as a field, and the "#" must come through the form
    // encoding unchanged. The vector is passed by pointer, so it has to live until performRequest
    // returns.
    const std::vector<std::pair<QByteArray, QByteArray>> form = {
        {"USERID", "42"}, {"EMAIL", ""}, {"REPORT", "#1054"}};
    const RequestOutcome r =
        performRequest(RequestKind::ErrorReport, server.baseUrl() + u"/it_zx/report.php"_s,
                       ProxySettings{}, {}, &form);
    ASSERT_TRUE(r.ok) << r.lastError.toStdString();
    const auto reqs = server.requests();
    // An ASSERT, because the lines below index the first request.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].params.at("USERID"), "42");
    EXPECT_EQ(reqs[0].params.at("EMAIL"), "");
    EXPECT_EQ(reqs[0].params.at("REPORT"), "#1054");
}

namespace {

// Streams zeros without end (bounded at 2 GiB so that the server stops by itself); the
// client's limit must cut it off long before. The server's thread may still be in the provider
// when the test has returned, so the count it adds to is shared, not on the test's stack.
void endlessBody(httplib::Response &res, const std::shared_ptr<std::atomic<qint64>> &counter) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [sent = counter](size_t offset, httplib::DataSink &sink) {
                                         static const std::string chunk(64 * 1024, '\0');
                                         // The offset is the number of body bytes already sent.
                                         // Returning false breaks the response off rather than
                                         // ending it properly.
                                         if (offset > (size_t(2) << 30))
                                             return false;
                                         // Writing fails once the client has closed the
                                         // connection, and that normally ends the stream. Only
                                         // chunks that were written are counted.
                                         if (!sink.write(chunk.data(), chunk.size()))
                                             return false;
                                         *sent += qint64(chunk.size());
                                         return true;
                                     });
}

} // namespace

TEST_F(RequestPatternTest, EveryKindHasABodyLimit) {
    constexpr qint64 MiB = qint64(1) << 20;
    // The limit can be read from the pattern and from bodyLimit(), and both must agree. The two
    // kinds with large bodies get 384 MiB, or 402 653 184 bytes; the rest get 1 MiB, or 1 048 576.
    const struct {
        RequestKind kind;
        const char *name;
        qint64 limit;
    } cases[] = {
        {RequestKind::ClientVersionCheck, "version check", 1 * MiB},
        {RequestKind::UpdatePackage, "package request", 384 * MiB},
        {RequestKind::UpdateCheck, "update check", 1 * MiB},
        {RequestKind::ExchangeRates, "rates", 1 * MiB},
        {RequestKind::PriceFile, "price file", 384 * MiB},
        {RequestKind::ErrorReport, "report", 1 * MiB},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(requestPattern(c.kind).maxBodyBytes, c.limit) << c.name;
        EXPECT_EQ(bodyLimit(c.kind), c.limit) << c.name;
    }
}

TEST_F(RequestPatternTest, AnEndlessBodyFailsEveryTryLikeABrokenConnection) {
    // The handler holds its own share of the counter, so a provider still running after the test
    // writes to live memory.
    const auto counter = std::make_shared<std::atomic<qint64>>(0);
    std::atomic<qint64> &sent = *counter;
    server.setHandler([counter](const httplib::Request &, httplib::Response &res, int) {
        endlessBody(res, counter);
    });
    for (RequestKind kind :
         {RequestKind::ClientVersionCheck, RequestKind::UpdateCheck, RequestKind::ExchangeRates}) {
        SCOPED_TRACE(int(kind));
        server.reset();
        // Counts afresh for each kind. The bound of 64 MiB below leaves room for data in socket
        // buffers over as many as four tries, yet lies far under the 2 GiB at which the server
        // stops by itself.
        sent = 0;
        const RequestOutcome r = performRequest(kind, server.baseUrl() + u"/x"_s, ProxySettings{});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.body.isEmpty());
        // A body that is too long counts as a failed try, so the request goes through its full
        // number of tries instead of stopping at the first.
        EXPECT_EQ(r.tries, requestPattern(kind).tries) << "each try is cut off and retried";
        EXPECT_TRUE(r.lastError.contains(u"longer than 1048576 bytes"_s))
            << r.lastError.toStdString();
        // What the server managed to push before the client hung up, over all tries.
        EXPECT_LT(sent.load(), qint64(64) << 20);
    }

    // The large kinds, with their limit lowered so that the test stays small.
    setRequestBodyLimitOverride(256 * 1024);
    server.reset();
    sent = 0;
    const RequestOutcome r =
        performRequest(RequestKind::UpdatePackage, server.baseUrl() + u"/x"_s, ProxySettings{});
    // Put back before the checks, so that the lowered limit does not carry over into later tests.
    // The 262144 in the message is the override, 256 * 1024.
    setRequestBodyLimitOverride(0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.tries, 3);
    EXPECT_TRUE(r.lastError.contains(u"longer than 262144 bytes"_s)) << r.lastError.toStdString();
}

TEST_F(RequestPatternTest, ABodyAtTheLimitPassesAndOneByteMoreFails) {
    // The limit is inclusive: 1000 bytes pass and 1001 fail. Both ways of sending are covered
    // because a declared length is known before the body arrives, whereas a chunked body can only
    // be counted as it comes in.
    const struct {
        const char *name;
        bool chunked;
        qint64 size;
        bool ok;
    } cases[] = {
        {"declared length at the limit", false, 1000, true},
        {"declared length one past", false, 1001, false},
        {"chunked at the limit", true, 1000, true},
        {"chunked one past", true, 1001, false},
    };
    setRequestBodyLimitOverride(1000);
    for (const auto &c : cases) {
        server.setHandler([&c](const httplib::Request &, httplib::Response &res, int) {
            const std::string body(size_t(c.size), 'x');
            if (!c.chunked) {
                res.set_content(body, "text/plain");
                return;
            }
            // The body is captured by value because the provider runs after the handler has
            // returned and its local string is gone.
            res.set_chunked_content_provider("text/plain", [body](size_t offset,
                                                                  httplib::DataSink &sink) {
                // Sends pieces of at most 100 bytes, so 1001 bytes go out as ten full pieces and
                // one of a single byte. The call after that finds offset equal to the size and
                // ends the stream with done().
                if (offset < body.size())
                    sink.write(body.data() + offset, std::min<size_t>(100, body.size() - offset));
                else
                    sink.done();
                return true;
            });
        });
        const RequestOutcome r =
            performRequest(RequestKind::PriceFile, server.baseUrl() + u"/x"_s, ProxySettings{});
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.lastError.toStdString();
        // A body over the limit is dropped whole: the 1000 bytes that would have fitted are not
        // handed out.
        EXPECT_EQ(r.body.size(), c.ok ? c.size : 0) << c.name;
    }
    setRequestBodyLimitOverride(0);
}

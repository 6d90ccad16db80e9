/*
 * Carries out the network jobs of the workers, each through performRequest. The owner fills a
 * worker's public fields before the start and reads the results from them after its end. Failure
 * shows in those fields: a false Answered, zero rates, an empty Response or a filled ErrorOccured.
 * Text answers are decoded from Windows-1251, while the price file is kept as raw bytes.
 */
#include "network_workers.h"

#include "net/request_patterns.h"
#include "net/server_address.h"
#include "text/cp1251.h"
#include "text/lenient_number.h"

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace vexlo {

// ---- update check ------------------------------------------------------------------------

void TCheckUpdatesThread::execute() {
    const RequestHooks hooks = reportingHooks(DownloadProgress::PercentAndSize);
    const RequestOutcome r = performRequest(RequestKind::UpdateCheck, Request, Proxy, hooks);
    Answered = r.ok;
    Response = r.ok ? fromCp1251(r.body) : r.lastError;
    // Also called after a failed request, with the error text as Response; a stop suppresses the
    // call, though the fields are already filled.
    if (!stopRequested() && OnFileLoadFinished)
        runOnUiThread([this] { OnFileLoadFinished(Response); });
}

// ---- exchange rates ----------------------------------------------------------------------

QString TCurseUpdateThread::requestQuery(QDate day) {
    return u"?d="_s + QString::number(day.day()) + u"&m="_s + QString::number(day.month()) +
           u"&y="_s + QString::number(day.year());
}

// The rates are taken in order from one shrinking text, so USD must come before EUR. In
// "<USD>90,5</USD><EUR>98.1</EUR>" the first cut leaves "90,5</USD>...", read as 90.5, and the
// second gives 98.1. An empty text gives two zeros.
std::pair<double, double> TCurseUpdateThread::parseRates(const QString &response) {
    QString text = response;
    // Cuts the text up to and including the tag (or its first four characters when the tag
    // is missing) and reads the number up to the next "<".
    auto take = [&text](const QString &tag) {
        const qsizetype at = text.indexOf(tag);
        text.remove(0, at >= 0 ? at + tag.size() : 4);
        const qsizetype end = text.indexOf(u'<');
        return StrToFloatEnh(end >= 0 ? QStringView(text).left(end) : QStringView(text));
    };
    const double usd = take(u"<USD>"_s);
    const double eur = take(u"<EUR>"_s);
    return {usd, eur};
}

void TCurseUpdateThread::execute() {
    USD = 0;
    EUR = 0;
    const QString url = serverAddress(ServerUrl, u"/1/currencies.php"_s + requestQuery(DTE));
    for (int pass = 0; pass < 5 && (USD == 0 || EUR == 0); ++pass) {
        if (stopRequested())
            return;
        // The wait grows with each pass: 0, 2000, 4000, 6000 and 8000, before scaledMs adjusts it.
        std::this_thread::sleep_for(std::chrono::milliseconds(scaledMs(pass * 2000)));
        try {
            for (int i = 0; i < 11 && !stopRequested(); ++i) {
                const RequestOutcome r = performRequest(RequestKind::ExchangeRates, url, Proxy);
                // Each try overwrites both rates, and a failed request parses as empty text and
                // sets them to 0.
                std::tie(USD, EUR) = parseRates(r.ok ? fromCp1251(r.body) : QString());
                // Ends the series early only when both rates exceed 5. Smaller ones use up the
                // remaining tries, yet the outer loop accepts them if neither is zero.
                if (USD > 5 && EUR > 5)
                    break;
            }
        } catch (...) {
            // A failed series is followed by the next pass.
        }
    }
}

// ---- error reports -----------------------------------------------------------------------

QString encodeReportField(const QString &text) {
    QString out;
    out.reserve(text.size() * 5);
    for (QChar c : text)
        out += u'#' + QString::number(c.unicode());
    return out;
}

void TThreadReport::execute() {
    Response.clear();
    // The encoded fields hold only "#" and digits, so toLatin1 loses nothing, whatever alphabet
    // the report uses.
    const std::vector<std::pair<QByteArray, QByteArray>> form = {
        {"USERID", QByteArray::number(UserId)},
        {"EMAIL", encodeReportField(Email).toLatin1()},
        {"REPORT", encodeReportField(Report).toLatin1()},
    };
    const RequestOutcome r =
        performRequest(RequestKind::ErrorReport, serverAddress(ServerUrl, u"/it_zx/report.php"_s),
                       Proxy, {}, &form);
    // After a failed request Response stays empty, which SyncReportSended does not take for
    // "saved".
    if (r.ok)
        Response = fromCp1251(r.body);
}

// ---- price file --------------------------------------------------------------------------

void TServicePriceListDownloadThread::execute() {
    ErrorOccured.clear();
    ErrorReason.clear();
    try {
        const RequestHooks hooks = reportingHooks(DownloadProgress::PercentOnly, true);
        const QString url =
            serverAddress(ServerUrl, u"/zx3/getprice.php?USERID="_s + QString::number(UserId) +
                                         u"&FILEID="_s + QString::number(FileId));
        RequestOutcome r = performRequest(RequestKind::PriceFile, url, Proxy, hooks);
        if (r.ok)
            Outp = std::move(r.body);
        else {
            ErrorOccured = u"Связи нет"_s;
            ErrorReason = r.lastError;
        }
        // Checked after the outcome is recorded, so a stop overrides both a finished download and
        // a connection error.
        if (stopRequested()) {
            ErrorOccured = u"Terminated"_s;
            ErrorReason.clear();
            Outp = QByteArray();
        }
    } catch (const std::exception &e) {
        ErrorOccured = u"Error"_s;
        ErrorReason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        ErrorOccured = u"Error"_s;
    }
}

} // namespace vexlo

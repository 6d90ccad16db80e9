#pragma once
// The workers that talk to the update server: the update check, the day's exchange rates,
// one error-report upload and one price-file download. Each copies what it needs before it
// starts, touches no database, and hands its result back on the user-interface thread.

#include "net/proxy_settings.h"
#include "workers/worker.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

namespace vexlo {

// One GET of a prepared address with the update check's tries; the answer goes to
// OnFileLoadFinished on the user-interface thread unless the worker was asked to stop.
class TCheckUpdatesThread : public TCustomThreadClass {
    Q_OBJECT
public:
    using TCustomThreadClass::TCustomThreadClass;
    QString Request;
    ProxySettings Proxy;
    std::function<void(const QString &Response)> OnFileLoadFinished;
    QString Response;
    bool Answered = false; // an HTTP answer came (Response is then its body)

protected:
    void execute() override;
};

// The rates of one day: up to five passes of up to eleven requests until both rates are
// known; leaves 0 where a rate could not be had.
class TCurseUpdateThread : public TCustomThreadClass {
    Q_OBJECT
public:
    using TCustomThreadClass::TCustomThreadClass;
    QString ServerUrl;
    QDate DTE;
    ProxySettings Proxy;
    double USD = 0;
    double EUR = 0;

    // The rates a currencies answer holds, 0 where a value is missing or not a number.
    static std::pair<double, double> parseRates(const QString &response);
    static QString requestQuery(QDate day);

protected:
    void execute() override;
};

// "#" + the decimal value of every UTF-16 unit: Ab becomes #65#98.
QString encodeReportField(const QString &text);

// One queued error report posted once; Response holds the server's answer.
class TThreadReport : public TCustomThreadClass {
    Q_OBJECT
public:
    using TCustomThreadClass::TCustomThreadClass;
    QString ServerUrl;
    int RecId = 0;
    int UserId = 0;
    QString Email;
    QString Report;
    ProxySettings Proxy;
    QString Response;

protected:
    void execute() override;
};

// One price file into Outp. ErrorOccured is empty on success, else "Связи нет",
// "Terminated" (Outp released) or "Error"; ErrorReason then says what went wrong in the
// client's words (the HTTP status, a refused connection), empty after a stop.
class TServicePriceListDownloadThread : public TCustomThreadClass {
    Q_OBJECT
public:
    using TCustomThreadClass::TCustomThreadClass;
    QString ServerUrl;
    int UserId = 0;
    int FileId = 0;
    ProxySettings Proxy;
    QByteArray Outp;
    QString ErrorOccured;
    QString ErrorReason;

protected:
    void execute() override;
};

} // namespace vexlo

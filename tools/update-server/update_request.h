#pragma once
// The client's update state as it arrives in the query of the update check and the package
// request: its account, its catalogue package number, and for each wanted price list the
// package it holds and its chosen price column; plus the price lists it excludes.

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace vexlo::server {

struct WantedPriceList {
    int priceId = 0;
    int packageNo = 0;
    int itver = 0; // 0: every column
};

struct UpdateRequest {
    qint64 userId = 0;
    int catalogPackage = 0;
    QList<WantedPriceList> wanted;
    QList<int> ignored;
};

// Reads the query keys USERID, CATBKNO, BKNO, PRICEID, IGNORE and ITVER. Every value must be
// a decimal number or a list of them joined by commas (empty lists allowed); BKNO and PRICEID
// must be parallel, ITVER may be shorter (missing columns count as 0). No value and an error
// text otherwise.
std::optional<UpdateRequest>
parseUpdateRequest(const std::function<std::string(const char *)> &param, QString *error);

// "12,7,,3" style lists: decimal numbers joined by commas, the empty text an empty list.
std::optional<QList<int>> parseNumberList(QStringView text);
std::optional<qint64> parseNumber(QStringView text);

} // namespace vexlo::server

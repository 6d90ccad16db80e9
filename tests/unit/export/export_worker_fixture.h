#pragma once
// The catalogue the export worker and the command line's export are run on, and the reading of
// the text files they write.

#include "export_fixture.h"
#include "text/cp1251.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

namespace vexlo::test {

// Categories 1 Компьютеры { 11 Ноутбуки }, 2 Периферия; price lists 1 (file 101, an older
// file 100) and 2 (file 201).
class ExportWorkerCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace Qt::StringLiterals;
        QLocale::setDefault(QLocale::c());
        fx.addCategory(1, 0, u"Компьютеры"_s, u"computers"_s, 1);
        fx.addCategory(11, 1, u"Ноутбуки"_s, u"notebooks"_s);
        fx.addCategory(2, 0, u"Периферия"_s, u"peripherals"_s, 2);
        fx.addVendor(1, u"Acme"_s);
        fx.addPriceList(1, 101, u"first"_s);
        fx.catalog().file({.id = 100, .formatId = 1, .date = 44000, .descr = u"old"_s});
        fx.addPriceList(2, 201, u"second"_s);
        fx.addItem(4522, 1, u"PN-1"_s, u"Настольный; \"мощный\""_s, 1);
        fx.addItem(4523, 11, u"PN-2"_s, u"Ноутбук"_s, 1);
        fx.addItem(4524, 2, u"PN-3"_s, u"Мышь"_s, 1);
        fx.addPosition(4522, 101, 100, 2);
        fx.addPosition(4523, 101, 50, 2);
        fx.addPosition(4523, 100, 10, 2); // an older file: not chosen
        fx.addPosition(4524, 201, 20, 3);
    }

    // The lines of a Windows-1251 text file, without their CR LF.
    QStringList csvLines(const QString &file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return fromCp1251(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    void addRates(int day, double usd, double eur) { fx.catalog().rates(day, usd, eur); }

    ExportDb fx;
    TempFolder out;
};

} // namespace vexlo::test

// Price-list viewer benchmark: a price file of 100 000 lines (eight cells each, Cyrillic in
// Windows-1251, section titles and comment lines among them, as suppliers' files are) is
// served zlib-compressed by a loopback HTTP server in this process. The viewer, on a data
// module opened on a client file that holds the file's supplier, price list, format record
// and two files of that format, is timed from the selection of a file until its lines are
// in the grid (the download on its worker, the inflating and splitting, the grid filled and
// focused), the two files taken in turn so that every selection downloads. The floor is the
// bare inflating, decoding and splitting of the same body into lines and cells. It also gives
// the longest stretch in which the user-interface thread ran no event while a file opens.

#include "bench_common.h"
#include "bench_ui_watch.h"

#include "db/parameters.h"
#include "db/sqlite_connection.h"
#include "db/tdm.h"
#include "grid/data_grid.h"
#include "pricelist/form_prices.h"
#include "pricelist/price_file_lines.h"
#include "shell/window_services.h"
#include "text/comma_list.h"
#include "text/cp1251.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <thread>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::bench;

namespace {

constexpr int kLines = 100'000;
constexpr int kColumns = 8;
constexpr int kRuns = 5;

// The file as a supplier publishes it: comment lines first, a section title every 200 lines,
// position lines with a part number, a description, prices and stock.
QByteArray priceFileText() {
    static const char16_t *const kinds[] = {u"Жесткий диск", u"Модуль памяти", u"Видеокарта",
                                            u"Материнская плата", u"Блок питания"};
    QString text = u"##### Прайс лист поставщика\r\n##### строка: номер, позиция, ячейки\r\n"_s;
    text.reserve(kLines * 110);
    for (int line = 1; line <= kLines; ++line) {
        QStringList cells;
        cells << QString::number(line);
        if (line % 200 == 1) {
            cells << u"0"_s << QString() << QString()
                  << QString::fromUtf16(kinds[line / 200 % 5]).toUpper();
        } else {
            const QString kind = QString::fromUtf16(kinds[line % 5]);
            cells << QString::number(100'000 + line) << u"PN-%1"_s.arg(line * 7919 % 1'000'003)
                  << QString::number(line % 97)
                  << kind + u" модель "_s + QString::number(line % 1000) + u", гарантия 12 мес."_s
                  << QString::number(10 + line % 5000) + u".50"_s << u"есть"_s << u"2-3 дня"_s
                  << u"USD"_s << u"http://example.com/"_s + QString::number(line);
        }
        text += writeCommaList(cells) + u"\r\n"_s;
    }
    return toCp1251(text);
}

QByteArray compress(const QByteArray &bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(bytes.constData()), uLong(bytes.size()), 6);
    out.resize(qsizetype(size));
    return out;
}

// A client file holding one supplier with one price list, its format and two files.
void prepareClient(TDM &dm) {
    SqliteConnection &db = dm.Connection;
    db.exec(u"delete from zx_supplier"_s);
    db.exec(u"delete from zx_prices"_s);
    db.exec(u"delete from zx_pv"_s);
    db.exec(u"delete from zx_list"_s);
    db.exec(u"insert into zx_supplier (ID, NME) values (1, 'Поставщик')"_s);
    db.exec(u"insert into zx_prices (ID, SUPPLIERID, INCATALOG, NME) values (1, 1, 1, 'Прайс')"_s);
    db.exec(u"insert into zx_pv (ID, PRICEID, NME, HEADER, COLCOUNT, FIELDWIDTH) values (1, 1, "
            "'Формат', 'Код,Парт номер,Склад,Наименование,Цена,Наличие,Срок,Валюта', 8, "
            "'60,90,40,400,70,60,60,50')"_s);
    db.exec(u"insert into zx_list (ID, PVID, PRICEDTE, DESCR) values (1, 1, 40640.5, 'Прайс 1'), "
            "(2, 1, 40641.5, 'Прайс 2')"_s);
    dm.SetIntParamByID(Param::AccountId, 1);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const DataSetArgs args = dataSetArgs(app.arguments());

    std::fprintf(stderr, "bench-viewer: writing a file of %d lines\n", kLines);
    const QByteArray text = priceFileText();
    const QByteArray body = compress(text);

    httplib::Server server;
    server.Get("/zx3/getprice.php", [&body](const httplib::Request &, httplib::Response &res) {
        res.set_content(body.constData(), std::size_t(body.size()), "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });

    TDM::Options options;
    options.databasePathOverride = QDir(args.work).filePath(u"viewer-client.db"_s);
    options.serverUrlOverride = u"http://127.0.0.1:%1"_s.arg(port);
    options.onMessage = [](TDM::MessageKind, const QString &message) {
        std::fprintf(stderr, "bench-viewer: %s\n", qPrintable(message));
    };
    int rc = 1;
    {
        TDM dm(std::move(options));
        if (dm.Connection.isOpen()) {
            prepareClient(dm);
            NoWindowServices services;
            TFormPrices viewer(dm, services);
            viewer.resize(1200, 800);
            viewer.show();
            QApplication::processEvents();

            double shown = 1e9, floor = 1e9, slowest = 0;
            int lines = -1;
            qsizetype floorLines = 0;
            for (int run = 0; run <= kRuns; ++run) {
                QElapsedTimer timer;
                timer.start();
                floorLines = qsizetype(readPriceFile(body, kColumns).size());
                const double bare = seconds(timer);

                QEventLoop loop;
                UiWatch watch;
                double elapsed = 0;
                const QMetaObject::Connection done =
                    QObject::connect(&viewer, &TFormPrices::fileShown, &loop, [&](int, int count) {
                        elapsed = seconds(timer);
                        lines = count;
                        loop.quit();
                    });
                watch.start();
                timer.restart();
                viewer.SelectPriceList(run % 2 == 0 ? 1 : 2);
                loop.exec();
                const double block = watch.stop();
                QObject::disconnect(done);
                std::fprintf(stderr, "bench-viewer: run %d: %.0f ms, bare %.0f ms, block %.0f ms\n",
                             run, elapsed * 1e3, bare * 1e3, block * 1e3);
                if (run == 0)
                    continue;
                shown = std::min(shown, elapsed);
                floor = std::min(floor, bare);
                slowest = std::max(slowest, block);
            }
            if (lines != viewer.grid()->recordCount() || lines != floorLines)
                std::fprintf(
                    stderr, "bench-viewer: %d lines shown, the grid has %d, the floor %lld\n",
                    lines, viewer.grid()->recordCount(), static_cast<long long>(floorLines));

            std::printf("\nprice-list viewer, a file of %d lines (%lld bytes, %lld compressed); "
                        "floor: inflating, decoding and splitting the same body\n\n",
                        kLines, static_cast<long long>(text.size()),
                        static_cast<long long>(body.size()));
            header();
            row("viewer, open a 100 000-line price file", QString::asprintf("%.0f ms", shown * 1e3),
                QString::asprintf("%.0f ms", floor * 1e3),
                QString::asprintf("%.2f", shown / floor));
            row("longest UI-thread block, price file", QString::asprintf("%.0f ms", slowest * 1e3),
                u"100 ms"_s, QString::asprintf("%.2f", slowest / 0.1));
            std::printf("targets: open a price file <= 2, longest UI-thread block <= 1 (100 ms)\n");
            rc = 0;
        }
    }
    server.stop();
    serving.join();
    return rc;
}

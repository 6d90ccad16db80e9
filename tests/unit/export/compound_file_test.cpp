// The compound-file container read back by xlrd's own container reader: the stream comes out
// whole, at every size from one sector to one that needs extra FAT index sectors.

#include "export/compound_file.h"
#include "test_support.h"
#include "xls_reader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

TEST(CompoundFile, StreamsOfEverySizeReadBackWhole) {
    // 7 143 424 bytes fill the FAT that the header alone can index; the last size needs more.
    const qsizetype sizes[] = {0, 100, 4095, 4096, 4097, 70000, 7143424 - 2048, 8000000};
    QRandomGenerator random(7);
    for (const qsizetype size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        QByteArray data(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            data[i] = char(random.bounded(256));
        // Handed over in three pieces, as the workbook hands its globals and sheets.
        const qsizetype cut1 = size / 3;
        const qsizetype cut2 = size / 2;
        const QByteArrayView whole(data);
        test::TempFolder folder;
        const QString path = folder.file(u"c.xls"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        writeCompoundFile(file, u"Workbook"_s,
                          {whole.first(cut1), whole.sliced(cut1, cut2 - cut1), whole.sliced(cut2)});
        file.close();
        EXPECT_EQ(file.size() % 512, 0);

        // A stream shorter than the mini-stream cut-off is padded with zeros up to it.
        QByteArray stored = data;
        if (stored.size() < 4096)
            stored.append(4096 - stored.size(), '\0');
        const QJsonObject read = test::readXls({u"--stream"_s, u"Workbook"_s, path});
        EXPECT_EQ(read[u"log"_s].toString(), QString());
        ASSERT_TRUE(read[u"found"_s].toBool());
        EXPECT_EQ(read[u"size"_s].toInteger(), stored.size());
        EXPECT_EQ(read[u"sha256"_s].toString(),
                  QString::fromLatin1(
                      QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex()));
    }
}

} // namespace

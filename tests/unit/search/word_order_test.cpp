// The cheap word order must agree with the collator it stands in for, in every locale: the
// sign of each comparison decides which words an index text holds and in which case.

#include "test_support.h"

#include "search/index_text.h"

#include <QCollator>
#include <QLocale>

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

TEST(WordOrder, AgreesWithTheCollatorInEveryLocale) {
    const QString alphabet = u"abcxyzABCXYZ0129абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБЕЁЖЯ-_."_s;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1), length(1, 6);
    auto word = [&] {
        QString w;
        for (int i = length(rng); i > 0; --i)
            w += alphabet[pick(rng)];
        return w;
    };
    const QLocale saved;
    for (const char *name : {"C", "en_US", "ru_RU", "de_DE", "uk_UA", "da_DK", "cs_CZ"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const WordOrder order(collator);
        // The first pair that disagrees is reported; the other locales still run, and the
        // default locale is restored below.
        for (int i = 0; i < 20000; ++i) {
            const QString a = word(), b = i % 10 == 0 ? a.toUpper() : word();
            const int cheap = sign(order.compare(a, b)), full = sign(collator.compare(a, b));
            EXPECT_EQ(cheap, full) << a.toStdString() << " / " << b.toStdString();
            if (cheap != full)
                break;
        }
        // Pairs the cheap path must not get wrong where letters combine.
        for (const auto &[a, b] :
             {std::pair{u"aa"_s, u"b"_s}, {u"ch"_s, u"h"_s}, {u"Ёж"_s, u"ель"_s}})
            EXPECT_EQ(sign(order.compare(a, b)), sign(collator.compare(a, b))) << name;
    }
    QLocale::setDefault(saved);
}

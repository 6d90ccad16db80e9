#include "result_real.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace vexlo {

namespace {

constexpr int kPrecision = 15;
#if defined(__SIZEOF_INT128__)
constexpr bool kHaveWide = true;
#else
constexpr bool kHaveWide = false;
#endif

QLocale resultLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The significant digits (trailing zeros dropped) and the decimal exponent of a number that
// std::to_chars wrote in scientific form ("d.ddde+XX" or "de-XXX").
struct Digits {
    char digit[24];
    int count = 0;
    int exponent = 0;
};

void readScientific(const char *text, const char *end, Digits &d) {
    d.count = 0;
    const char *p = text;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.')
            d.digit[d.count++] = *p;
    }
    ++p; // 'e'
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    int exponent = 0;
    for (; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    d.exponent = negative ? -exponent : exponent;
    while (d.count > 1 && d.digit[d.count - 1] == '0')
        --d.count;
}

// Whether rounding `a` (positive, finite, below 1e15) to 15 significant digits can meet an
// exact tie. QLocale rounds a tie away from zero while std::to_chars rounds it to even, so such a
// value is left to QLocale. A tie needs the exact decimal expansion of `a` to have exactly 16
// significant digits. With a = m * 2^-j (m odd) that expansion is m * 5^j / 10^j, whose digits
// are those of m * 5^j; the test below is generous and takes up to 17 of them.
bool mayTie(double a) {
    int e2 = 0;
    const double f = std::frexp(a, &e2);
    std::uint64_t m = std::uint64_t(std::ldexp(f, 53));
    e2 -= 53;
    if (m == 0)
        return false;
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e2 += zeros;
    if (e2 >= 0)
        return true; // an integer: below 1e15 it has at most 15 digits anyway
    const int j = -e2;
    if (j > 24)
        return false;        // 5^25 alone has 18 digits
    std::uint64_t power = 1; // 5^j, at most 5^24
    for (int i = 0; i < j; ++i)
        power *= 5;
    return m <= (100'000'000'000'000'000ULL - 1) / power; // m * 5^j below 10^17
}

// The digits of 0.01 <= a < 1e13 when a is the double nearest to a whole number of hundredths
// m / 100 (the division is rounded correctly, so the test is exact). That decimal has at most 15
// digits and lies within half a unit of the double, far below half a unit of the 15th digit, so
// it is the rounding to 15 digits: no tie, nothing else to compute.
bool inCents(double a, Digits &d) {
    const auto m = static_cast<std::uint64_t>(std::llround(a * 100.0));
    if (double(m) / 100.0 != a)
        return false;
    const auto r = std::to_chars(d.digit, d.digit + sizeof d.digit, m);
    d.count = int(r.ptr - d.digit);
    d.exponent = d.count - 3;
    while (d.count > 1 && d.digit[d.count - 1] == '0')
        --d.count;
    return true;
}

// Rounds 1e-5 <= a < 1e15 to 15 significant digits exactly, with integer arithmetic: with
// a = m * 2^-shift, the digits are m * 10^k / 2^shift rounded half away from zero, which is
// how QLocale rounds; an exact tie is still left to QLocale, as std::to_chars would round it to
// even. False as well where 128-bit integers are not available.
bool roundExact(double a, Digits &d) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Wide = unsigned __int128;
    static constexpr std::uint64_t kPow10[] = {1ULL,
                                               10ULL,
                                               100ULL,
                                               1000ULL,
                                               10000ULL,
                                               100000ULL,
                                               1000000ULL,
                                               10000000ULL,
                                               100000000ULL,
                                               1000000000ULL,
                                               10000000000ULL,
                                               100000000000ULL,
                                               1000000000000ULL,
                                               10000000000000ULL,
                                               100000000000000ULL,
                                               1000000000000000ULL,
                                               10000000000000000ULL,
                                               100000000000000000ULL,
                                               1000000000000000000ULL,
                                               10000000000000000000ULL};
    constexpr std::uint64_t kLow = kPow10[kPrecision - 1];
    constexpr std::uint64_t kHigh = kPow10[kPrecision];
    std::uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = int(bits >> 52) & 0x7FF;
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int shift = 1075 - biased; // between 3 and 69 in this range
    // floor(log10(2^e2)): the decimal exponent or one below it.
    int x = ((biased - 1023) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = kPrecision - 1 - x;
        if (k < 0 || k > 19)
            return false;
        const Wide p = Wide(m) * kPow10[k];
        const Wide q = p >> shift;
        if (q >= kHigh) {
            ++x;
            continue;
        }
        if (q < kLow) {
            --x;
            continue;
        }
        const Wide rest = p - (q << shift);
        const Wide half = Wide(1) << (shift - 1);
        if (rest == half)
            return false;
        std::uint64_t n = std::uint64_t(q) + (rest > half ? 1 : 0);
        if (n == kHigh) {
            n = kLow;
            ++x;
        }
        const auto r = std::to_chars(d.digit, d.digit + sizeof d.digit, n);
        d.count = int(r.ptr - d.digit);
        while (d.count > 1 && d.digit[d.count - 1] == '0')
            --d.count;
        d.exponent = x;
        return true;
    }
    return false;
#else
    Q_UNUSED(a);
    Q_UNUSED(d);
    return false;
#endif
}

// The rounding through std::to_chars, for the values outside the range above: the shortest
// text that reads back as `a`, or the exact value rounded to 15 digits when that text is longer.
// With at most 15 digits the shortest text is that rounding already, since half a unit of the
// double is far below half a unit of the 15th digit. False where a tie could be met.
bool roundGeneral(double a, Digits &d) {
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    readScientific(buf, r.ptr, d);
    if (d.count <= kPrecision)
        return true;
    if (mayTie(a))
        return false;
    r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kPrecision - 1);
    readScientific(buf, r.ptr, d);
    return true;
}

std::string utf8(const QString &s) {
    return s.toStdString();
}

// The last locale probed and what the probes found: a search takes its locale once, and most
// searches of a session run in the same one, so the probes run when the locale changes.
struct ProbedLocale {
    QLocale locale;
    bool fast = false;
    std::string point, minus, exponentPlus, exponentMinus;
};

struct ProbeCache {
    std::mutex mutex;
    std::optional<ProbedLocale> last;
};

// Never destroyed, like the locale data it refers to, so that a late worker still finds it.
ProbeCache &probeCache() {
    static auto *cache = new ProbeCache;
    return *cache;
}

} // namespace

ResultRealFormat::ResultRealFormat() : m_locale(resultLocale()) {
    ProbeCache &cache = probeCache();
    {
        const std::lock_guard lock(cache.mutex);
        if (cache.last && cache.last->locale == m_locale) {
            m_fast = cache.last->fast;
            m_point = cache.last->point;
            m_minus = cache.last->minus;
            m_exponentPlus = cache.last->exponentPlus;
            m_exponentMinus = cache.last->exponentMinus;
            return;
        }
    }
    probe();
    const std::lock_guard lock(cache.mutex);
    cache.last = ProbedLocale{m_locale, m_fast, m_point, m_minus, m_exponentPlus, m_exponentMinus};
}

void ResultRealFormat::probe() {
    m_fast = false;
    const QString zero = m_locale.zeroDigit();
    const QString half = m_locale.toString(1.5, 'g', kPrecision);
    const QString minusOne = m_locale.toString(-1.0, 'g', kPrecision);
    const QString big = m_locale.toString(1e20, 'g', kPrecision);
    const QString small = m_locale.toString(1e-20, 'g', kPrecision);
    if (zero != u"0" || !half.startsWith(u'1') || !half.endsWith(u'5') ||
        !minusOne.endsWith(u'1') || !big.startsWith(u'1') || !big.endsWith(u"20") ||
        !small.startsWith(u'1') || !small.endsWith(u"20"))
        return;
    m_point = utf8(half.mid(1, half.size() - 2));
    m_minus = utf8(minusOne.left(minusOne.size() - 1));
    m_exponentPlus = utf8(big.mid(1, big.size() - 3));
    m_exponentMinus = utf8(small.mid(1, small.size() - 3));

    // The symbols alone do not prove the layout: the fast writer must give the locale's own text
    // for every feature it uses (signs, both forms, both exponent signs, padding, rounding).
    static constexpr double kProbes[] = {0.0,
                                         -0.0,
                                         1.0,
                                         -1234567.89,
                                         0.000105,
                                         1.05e-7,
                                         -9.06e+20,
                                         0.1,
                                         1.0 / 3,
                                         123456789012345.0,
                                         99999999999999.99,
                                         3.14159265358979323846,
                                         1e-300,
                                         40644.5,
                                         -2.5e-5,
                                         1234.5,
                                         100.0,
                                         1e14,
                                         0.0001,
                                         0.00001,
                                         999999999999999.9,
                                         999999999999999.4,
                                         0.30000000000000004};
    // The longest fast text: sign, 15 digits, point, four zeros, exponent mark, three digits.
    if (m_minus.size() + m_point.size() + std::max(m_exponentPlus.size(), m_exponentMinus.size()) +
            24 >
        kMaxFastSize)
        return;
    m_fast = true;
    for (double v : kProbes) {
        char buf[kMaxFastSize];
        const std::size_t size = writeFast(buf, v);
        if (size > 0 && std::string(buf, size) != utf8(m_locale.toString(v, 'g', kPrecision))) {
            m_fast = false;
            return;
        }
    }
}

namespace {

char *put(char *out, const std::string &symbol) {
    std::memcpy(out, symbol.data(), symbol.size());
    return out + symbol.size();
}

char *put(char *out, const char *digits, int count) {
    std::memcpy(out, digits, std::size_t(count));
    return out + count;
}

char *zeros(char *out, int count) {
    std::memset(out, '0', std::size_t(count));
    return out + count;
}

} // namespace

std::size_t ResultRealFormat::writeFast(char *out, double value) const {
    if (!m_fast || !std::isfinite(value))
        return 0;
    const double a = std::fabs(value);
    if (a >= 1e15)
        return 0;
    Digits d;
    if (a == 0) {
        // QLocale writes a negative zero as "0" too.
        d.digit[0] = '0';
        d.count = 1;
        d.exponent = 0;
    } else if (a >= 0.01 && a < 1e13 && inCents(a, d)) {
        // Prices as the files give them: no further rounding to do.
    } else if (a >= 1e-5) {
        // Without 128-bit integers roundExact always declines; with them it declines a tie.
        if (!roundExact(a, d) && (kHaveWide || !roundGeneral(a, d)))
            return 0;
    } else if (a < std::numeric_limits<double>::min() || !roundGeneral(a, d)) {
        // A subnormal number has fewer digits than 15 can show: QLocale writes it.
        return 0;
    }
    char *p = out;
    if (value < 0)
        p = put(p, m_minus);
    const int x = d.exponent;
    if (x < -4 || x >= kPrecision) {
        *p++ = d.digit[0];
        if (d.count > 1) {
            p = put(p, m_point);
            p = put(p, d.digit + 1, d.count - 1);
        }
        p = put(p, x < 0 ? m_exponentMinus : m_exponentPlus);
        const int ax = x < 0 ? -x : x;
        if (ax < 10)
            *p++ = '0';
        p = std::to_chars(p, p + 3, ax).ptr;
    } else if (x >= 0) {
        if (d.count <= x + 1) {
            p = put(p, d.digit, d.count);
            p = zeros(p, x + 1 - d.count);
        } else {
            p = put(p, d.digit, x + 1);
            p = put(p, m_point);
            p = put(p, d.digit + x + 1, d.count - x - 1);
        }
    } else {
        *p++ = '0';
        p = put(p, m_point);
        p = zeros(p, -x - 1);
        p = put(p, d.digit, d.count);
    }
    return std::size_t(p - out);
}

void ResultRealFormat::append(std::string &out, double value) const {
    char buf[kMaxFastSize];
    if (const std::size_t size = writeFast(buf, value))
        out.append(buf, size);
    else
        out += utf8(m_locale.toString(value, 'g', kPrecision));
}

QString ResultRealFormat::toString(double value) const {
    char buf[kMaxFastSize];
    if (const std::size_t size = writeFast(buf, value))
        return QString::fromUtf8(buf, qsizetype(size));
    return m_locale.toString(value, 'g', kPrecision);
}

QString resultReal(double value) {
    return resultLocale().toString(value, 'g', kPrecision);
}

} // namespace vexlo

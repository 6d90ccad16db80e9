#pragma once
// Reals in a search result: the shortest general form with up to 15 significant digits and the
// locale's decimal separator, exactly as QLocale::toString(value, 'g', 15) writes them without
// group separators, but made as UTF-8 bytes without a QString per value.

#include <QLocale>
#include <QString>

#include <cstddef>
#include <string>

namespace vexlo {

// Takes the default locale when constructed. When that locale writes its numbers with ASCII
// digits, the fast writer is used, but only after it has produced QLocale's very text for a set
// of probe values. Every other value goes through QLocale itself: all of them in other locales,
// and anywhere the values that are not finite, not below 1e15, subnormal, or where rounding to
// 15 digits meets an exact tie.
class ResultRealFormat {
public:
    ResultRealFormat();

    // The longest text writeFast makes.
    static constexpr std::size_t kMaxFastSize = 64;

    // Writes the UTF-8 text of `value` at `out`, which has room for kMaxFastSize bytes, and
    // returns its size; returns 0 (writing nothing useful) when the value needs toString.
    std::size_t writeFast(char *out, double value) const;
    // Appends the UTF-8 text of `value` to `out`, either way.
    void append(std::string &out, double value) const;
    QString toString(double value) const;

    // Whether the locale passed the probes; only the speed depends on it.
    bool isFast() const { return m_fast; }

private:
    void probe();

    QLocale m_locale;
    bool m_fast = false;
    // The locale's symbols in UTF-8, read off its own texts for a few values.
    std::string m_point;
    std::string m_minus;
    std::string m_exponentPlus;  // "e+" for the C locale
    std::string m_exponentMinus; // "e-" for the C locale
};

// A real in the result text, through QLocale (the reference the fast writer must match).
QString resultReal(double value);

} // namespace vexlo

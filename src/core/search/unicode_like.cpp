#include "unicode_like.h"

#include "db/sqlite_connection.h"

#include <QChar>

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

namespace {

constexpr char kAnyRun = '%';
constexpr char kAnyOne = '_';

bool isContinuation(char b) {
    return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

// Where the character that starts at `at` ends: a lead byte and the continuation bytes after
// it, as SQLite steps over a character for "_".
std::size_t nextChar(std::string_view t, std::size_t at) {
    ++at;
    while (at < t.size() && isContinuation(t[at]))
        ++at;
    return at;
}

// The folded forms of the code points below U+0800, which hold the Latin, Greek, Cyrillic,
// Armenian and Hebrew letters: the texts of our price lists need no other lookup.
const std::array<char32_t, 0x800> &smallFolds() {
    static const std::array<char32_t, 0x800> table = [] {
        std::array<char32_t, 0x800> t{};
        for (char32_t c = 0; c < 0x800; ++c)
            t[c] = QChar::toCaseFolded(c);
        return t;
    }();
    return table;
}

char *putUtf8(char *o, char32_t c) {
    if (c < 0x80) {
        *o++ = char(c);
    } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    } else {
        *o++ = char(0xF0 | (c >> 18));
        *o++ = char(0x80 | ((c >> 12) & 0x3F));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
    return o;
}

// `in` folded, written to `buffer` (which only ever grows, so that a buffer kept from call to
// call is neither allocated nor cleared again). ASCII goes eight bytes at a time; every other
// character is decoded, folded and encoded again. Bytes that do not form a character are
// copied as they are, so the pattern and the text meet them alike.
std::string_view foldUtf8(std::string_view in, std::vector<char> &buffer) {
    // A folded character never takes more than half as many bytes again (two become three).
    const std::size_t room = in.size() + in.size() / 2 + 8;
    if (buffer.size() < room)
        buffer.resize(room);
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const auto *const end = p + in.size();
    char *const start = buffer.data();
    char *o = start;
    const auto &folds = smallFolds();
    while (p < end) {
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            constexpr std::uint64_t kHigh = 0x8080808080808080u;
            if (w & kHigh)
                break;
            // The high bit of each byte: set from 'A' up, and set above 'Z'; both differ only
            // for the capitals, which gain 0x20.
            const std::uint64_t fromA = w + 0x3F3F3F3F3F3F3F3Fu;
            const std::uint64_t aboveZ = w + 0x2525252525252525u;
            w |= ((fromA ^ aboveZ) & kHigh) >> 2;
            std::memcpy(o, &w, 8);
            o += 8;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char b = *p;
        if (b < 0x80) {
            *o++ = char(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            ++p;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        if (b >= 0xC2 && b < 0xE0) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b < 0xF0) {
            length = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b < 0xF5) {
            length = 4;
            c = b & 0x07;
        }
        bool whole = length > 0 && end - p >= length;
        for (int i = 1; whole && i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                whole = false;
            else
                c = (c << 6) | (p[i] & 0x3F);
        }
        if (!whole) {
            *o++ = char(b);
            ++p;
            continue;
        }
        const char32_t folded = c < 0x800 ? folds[c] : QChar::toCaseFolded(c);
        if (folded == c) {
            std::memcpy(o, p, std::size_t(length));
            o += length;
        } else {
            o = putUtf8(o, folded);
        }
        p += length;
    }
    return std::string_view(start, std::size_t(o - start));
}

// A folded pattern cut at its "%" into segments. The first segment is anchored at the start of
// the text, the last at its end, and those between are matched leftmost in turn: since every
// unit of a segment ("_" or a literal character) takes exactly one character, the leftmost
// match of each leaves the most room for the rest, so no other placement can succeed where
// this one fails.
class Pattern {
public:
    explicit Pattern(std::string_view utf8) {
        std::vector<char> buffer;
        m_folded = foldUtf8(utf8, buffer);
        std::size_t begin = 0;
        while (true) {
            const std::size_t cut = m_folded.find(kAnyRun, begin);
            const std::size_t stop = cut == std::string::npos ? m_folded.size() : cut;
            Segment s{begin, stop - begin, false, 0};
            for (std::size_t i = begin; i < stop; ++i) {
                s.anyOne = s.anyOne || m_folded[i] == kAnyOne;
                s.chars += isContinuation(m_folded[i]) ? 0 : 1;
            }
            m_segments.push_back(s);
            if (cut == std::string::npos)
                break;
            begin = cut + 1;
        }
    }

    bool matches(std::string_view t) const {
        std::size_t end = 0;
        if (m_segments.size() == 1)
            return matchHere(m_segments.front(), t, 0, end) && end == t.size();
        std::size_t pos = 0;
        if (!matchHere(m_segments.front(), t, 0, pos))
            return false;
        const Segment &last = m_segments.back();
        std::size_t lastStart = t.size();
        if (!last.anyOne) {
            if (t.size() < last.size)
                return false;
            lastStart = t.size() - last.size;
        } else {
            for (std::size_t n = 0; n < last.chars; ++n) {
                if (lastStart == 0)
                    return false;
                --lastStart;
                while (lastStart > 0 && isContinuation(t[lastStart]))
                    --lastStart;
            }
        }
        if (lastStart < pos)
            return false;
        // The segments between may use the text up to where the last one begins.
        const std::string_view middle = t.substr(0, lastStart);
        for (std::size_t i = 1; i + 1 < m_segments.size(); ++i) {
            if (m_segments[i].size > 0 && !findLeftmost(m_segments[i], middle, pos))
                return false;
        }
        return matchHere(last, t, lastStart, end) && end == t.size();
    }

private:
    struct Segment {
        std::size_t begin;
        std::size_t size;
        bool anyOne;       // holds "_"
        std::size_t chars; // characters it matches
    };

    std::string_view bytes(const Segment &s) const {
        return std::string_view(m_folded).substr(s.begin, s.size);
    }

    // Whether the segment matches the text from `at` on; `end` is where the match ends.
    bool matchHere(const Segment &s, std::string_view t, std::size_t at, std::size_t &end) const {
        const std::string_view seg = bytes(s);
        if (!s.anyOne) {
            if (t.size() - at < seg.size() || t.compare(at, seg.size(), seg) != 0)
                return false;
            end = at + seg.size();
            return true;
        }
        std::size_t j = at;
        for (const char c : seg) {
            if (j >= t.size())
                return false;
            if (c == kAnyOne) {
                j = nextChar(t, j);
            } else {
                if (t[j] != c)
                    return false;
                ++j;
            }
        }
        end = j;
        return true;
    }

    // The leftmost match at or after `pos`; `pos` moves to its end.
    bool findLeftmost(const Segment &s, std::string_view t, std::size_t &pos) const {
        const std::string_view seg = bytes(s);
        if (!s.anyOne) {
            const std::size_t at = t.find(seg, pos);
            if (at == std::string_view::npos)
                return false;
            pos = at + seg.size();
            return true;
        }
        // Jump between the places where the literal text before the first "_" occurs.
        const std::string_view lead = seg.substr(0, seg.find(kAnyOne));
        for (std::size_t at = pos; at < t.size();) {
            if (!lead.empty()) {
                at = t.find(lead, at);
                if (at == std::string_view::npos)
                    return false;
            } else if (isContinuation(t[at])) {
                ++at;
                continue;
            }
            std::size_t end = 0;
            if (matchHere(s, t, at, end)) {
                pos = end;
                return true;
            }
            ++at;
        }
        return false;
    }

    std::string m_folded;
    std::vector<Segment> m_segments;
};

std::string_view textOf(sqlite3_value *v) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    if (!p)
        return {};
    return std::string_view(p, std::size_t(sqlite3_value_bytes(v)));
}

// like(pattern, text), the form "text LIKE pattern" takes. The folded pattern is kept with the
// statement while the pattern stays the same (a literal or a bound parameter), so it is
// folded once per statement and not once per row.
void likeFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    auto *pattern = static_cast<const Pattern *>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<Pattern> made;
    if (!pattern) {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return; // NULL
        made = std::make_unique<Pattern>(textOf(argv[0]));
        pattern = made.get();
    }
    if (sqlite3_value_type(argv[1]) != SQLITE_NULL) {
        // One buffer per thread for the folded texts: a statement runs on one thread at a
        // time, and nothing here calls back into the engine while the buffer is in use.
        thread_local std::vector<char> buffer;
        sqlite3_result_int(ctx, pattern->matches(foldUtf8(textOf(argv[1]), buffer)) ? 1 : 0);
    }
    // Last: the engine may free the pattern at once when it does not keep it.
    if (made)
        sqlite3_set_auxdata(ctx, 0, made.release(),
                            [](void *p) { delete static_cast<Pattern *>(p); });
}

} // namespace

void installUnicodeLike(SqliteConnection &db) {
    sqlite3 *handle = db.handle();
    if (!handle)
        throw DbError(SQLITE_MISUSE, QStringLiteral("database connection is not open"));
    const int rc = sqlite3_create_function(handle, "like", 2,
                                           SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                           nullptr, likeFunction, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)));
}

bool unicodeLike(QByteArrayView pattern, QByteArrayView text) {
    std::vector<char> buffer;
    const std::string_view folded =
        foldUtf8(std::string_view(text.data(), std::size_t(text.size())), buffer);
    return Pattern(std::string_view(pattern.data(), std::size_t(pattern.size()))).matches(folded);
}

} // namespace vexlo

/*
 * Turns the text of a frame-name pattern into a list of tokens, builds relative paths from those
 * tokens, and tells whether an existing file name could have come from them. Parse checks the raw
 * text, then hands it to the parser, which also adds up the longest length each level can reach.
 * Render and DateKey both write values through Put, so a date part reads the same in a key as in a
 * path. MatchesFrom is the reverse of Put: a change to what one writes has to be followed in what
 * the other accepts.
 */
#include "name_pattern.h"

#include <climits>

#include "failure.h"

namespace {

// Spelled out as ASCII ranges, so the locale has no say and every byte of a multi-byte UTF-8
// character fails.
bool IsPortable(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '_' || c == '-';
}

// Folds ASCII letters only. An empty `end` counts as no match, so the constructor then appends an
// empty extension, which changes nothing.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
    if (end.empty() || text.size() < end.size()) return false;
    const std::string_view tail = text.substr(text.size() - end.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(tail[i]) != lower(end[i])) return false;
    }
    return true;
}

QString Bytes(std::string_view text) { return PathText(std::string(text)); }

// Decimal digits of `value`, at least `width` of them.
void PutNumber(std::string& out, std::uint64_t value, int width) {
    // The largest 64-bit value has 20 digits and the parser refuses widths over 20, so 24 is
    // enough; a wider caller would overrun the array.
    char digits[24];
    int n = 0;
    // The body runs once even for zero, which gives "0" and not an empty string.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < width) digits[n++] = '0';
    while (n > 0) out.push_back(digits[--n]);
}

void PutSigned(std::string& out, std::int64_t value) {
    if (value < 0) out.push_back('-');
    // The negation is done in unsigned arithmetic because the lowest int64 has no positive
    // counterpart and negating it as signed would overflow.
    PutNumber(out, value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value), 1);
}

}  // namespace

bool IsPortableNameByte(char c) { return IsPortable(c); }

QString NamePatternRefusal(std::string_view text, const QString& problem) {
    return QStringLiteral("invalid pattern '%1' for '--names' (%2)").arg(Bytes(text), problem);
}

// Reads a pattern one level at a time; the first problem found ends it.
class NamePatternParser {
public:
    using Kind = NamePattern::Kind;

    // The extension becomes part of the parsed text, so its bytes count towards the name's length
    // limit. "shot.BMP" stays as it is for ".bmp", and "shot.jpeg" for ".jpg".
    NamePatternParser(std::string_view text, std::string_view extension, NameCharset charset)
        : m_full(text), m_charset(charset) {
        if (!EndsWithNoCase(text, extension) &&
            !(extension == ".jpg" && EndsWithNoCase(text, ".jpeg")))
            m_full.append(extension);
    }

    // Empty when the pattern names frames; else what is wrong.
    QString Read(NamePattern& pattern) {
        m_pattern = &pattern;
        std::size_t start = 0;
        // Runs one step past the last byte on purpose: the end of the text closes the last level
        // just as a '/' closes a folder level.
        for (std::size_t at = 0; m_problem.isEmpty(); ++at) {
            if (at < m_full.size() && m_full[at] != '/') {
                // Token gives the index of the last byte it used, not the one after it; the loop's
                // own increment moves on.
                at = Token(at);
                continue;
            }
            const std::string_view level = std::string_view(m_full).substr(start, at - start);
            const bool last = at == m_full.size();
            EndLevel(level, last);
            if (last || !m_problem.isEmpty()) break;
            if (++pattern.m_folderLevels > NamePattern::kMaxFolderLevels)
                return QStringLiteral("more than %1 folder levels")
                    .arg(NamePattern::kMaxFolderLevels);
            pattern.m_tokens.push_back({Kind::Level, 0, {}});
            // Taken again at each '/', so in the end it covers the folder levels and not the
            // frame's name. For "%Y/%m/%N" it holds year and month, while m_uses also gains the
            // counter.
            pattern.m_folderUses = pattern.m_uses;
            ++pattern.m_maxPathBytes;
            start = at + 1;
        }
        return m_problem;
    }

private:
    // The limits are checked against the longest rendered length, not the length of the pattern's
    // text: "%N.bmp" is 6 bytes written but counts as 8 + 4 = 12.
    void EndLevel(std::string_view level, bool last) {
        if (level.empty()) {
            m_problem = QStringLiteral("an empty folder level");
        } else if (level == "." || level == "..") {
            m_problem = QStringLiteral("'%1' as a folder level").arg(Bytes(level));
        } else if (!last && m_levelBytes > NamePattern::kMaxNameBytes) {
            m_problem = QStringLiteral("the folder level '%1' may be over %2 bytes")
                            .arg(Bytes(level))
                            .arg(NamePattern::kMaxNameBytes);
        } else if (last && m_levelBytes > kFrameNameBytes) {
            m_problem = QStringLiteral("the frame's name '%1' may be over %2 bytes, the room its "
                                       "temporary name leaves")
                            .arg(Bytes(level))
                            .arg(kFrameNameBytes);
        }
        m_pattern->m_maxPathBytes += m_levelBytes;
        m_levelBytes = 0;
    }

    QString OutsideCharset(const QString& what) {
        return QStringLiteral("%1 outside the portable file-name set (A-Z a-z 0-9 . _ -); "
                              "--names-charset=any allows it")
            .arg(what);
    }

    // Also takes the second '%' of "%%", which is outside the portable set and so is refused under
    // Portable.
    void Literal(std::size_t at) {
        const char c = m_full[at];
        if (m_charset == NameCharset::Portable && !IsPortable(c)) {
            // The whole character, of as many bytes as UTF-8 gives it.
            std::size_t end = at + 1;
            while (end < m_full.size() && (std::uint8_t(m_full[end]) & 0xc0) == 0x80) ++end;
            m_problem = OutsideCharset(
                QStringLiteral("'%1' is").arg(Bytes(std::string_view(m_full).substr(at, end - at))));
            return;
        }
        auto& tokens = m_pattern->m_tokens;
        // Neighbouring literal bytes share one Text token, so "img_" becomes one token and not
        // four.
        if (tokens.empty() || tokens.back().kind != Kind::Text) tokens.push_back({Kind::Text, 0, {}});
        tokens.back().text.push_back(c);
        ++m_levelBytes;
    }

    // The token at `at`; where it ends.
    std::size_t Token(std::size_t at) {
        if (m_full[at] != '%') return Literal(at), at;
        std::size_t end = at + 1;
        int width = 0;
        // Stopping once the width reaches 100 keeps it at 999 or less, so a long run of digits
        // cannot overflow it. Anything over 20 is refused below anyway.
        while (end < m_full.size() && m_full[end] >= '0' && m_full[end] <= '9' && width < 100)
            width = width * 10 + (m_full[end++] - '0');
        const bool widthGiven = end > at + 1;
        const char letter = end < m_full.size() ? m_full[end] : '\0';
        // Only a bare "%%" is a literal percent sign; "%5%" goes on and is refused as an unknown
        // conversion.
        if (letter == '%' && !widthGiven) return Literal(end), end;
        const Conversion* conversion = nullptr;
        for (const Conversion& known : kConversions)
            if (known.letter == letter) conversion = &known;
        // A '/' straight after the '%' or its digits counts as a missing conversion, so a
        // conversion never reaches across two levels.
        if (letter == '\0' || letter == '/') {
            m_problem = QStringLiteral("a '%' with no conversion after it");
        } else if (conversion == nullptr || (widthGiven && letter != 'N') || width > 20 ||
                   (widthGiven && width == 0)) {
            m_problem = QStringLiteral("the conversion '%1' is not known (%Y %y %m %d %j %H %M "
                                       "%S %s %z %Z %% %N %5N)")
                            .arg(Bytes(std::string_view(m_full).substr(at, end + 1 - at)));
        } else {
            // A width of 0 stands for none given, since an explicit zero was refused above. "%05N"
            // reads as width 5.
            m_pattern->m_tokens.push_back({conversion->kind, std::uint8_t(width), {}});
            m_pattern->m_uses |= conversion->uses;
            // The wider of the two counts: "%N" adds 8 bytes, "%12N" adds 12. The length limits
            // hold only for values that keep within these sizes.
            m_levelBytes += std::max<std::size_t>(conversion->maxBytes, std::size_t(width));
        }
        return end;
    }

    struct Conversion {
        char letter;
        Kind kind;
        unsigned uses;
        std::uint8_t maxBytes;
    };
    static constexpr Conversion kConversions[] = {
        {'Y', Kind::Year, kUsesYear, 4},        {'y', Kind::Year2, kUsesYear, 2},
        {'m', Kind::Month, kUsesMonth, 2},      {'d', Kind::Day, kUsesDay, 2},
        {'j', Kind::YearDay, kUsesYearDay, 3},  {'H', Kind::Hour, kUsesHour, 2},
        {'M', Kind::Minute, kUsesMinute, 2},    {'S', Kind::Second, kUsesSecond, 2},
        {'s', Kind::Instant, kUsesInstant, 12}, {'z', Kind::Offset, kUsesOffset, 5},
        {'Z', Kind::Zone, kUsesZone, 10},       {'N', Kind::Counter, kUsesCounter, 8},
    };
    static constexpr std::size_t kFrameNameBytes =
        NamePattern::kMaxNameBytes - NamePattern::kTemporaryBytes;

    std::string m_full;
    NameCharset m_charset;
    NamePattern* m_pattern = nullptr;
    // Longest length the current level can render to; EndLevel adds it to the path's total and
    // resets it.
    std::size_t m_levelBytes = 0;
    // Once this is set, Read's loop stops and the text goes back to the caller.
    QString m_problem;
};

QString NamePattern::PathProblem(std::size_t rootBytes) const {
    // PATH_MAX includes the terminating null, hence the strict comparison. The pattern's total has
    // no separator before its first level, so one placed after the root belongs in `rootBytes`.
    if (rootBytes + m_maxPathBytes < PATH_MAX) return {};
    return QStringLiteral("a path under --output that may be over %1 bytes").arg(PATH_MAX - 1);
}

// On failure `problem` is set and the pattern returned has no tokens; on success `problem` is
// empty.
NamePattern NamePattern::Parse(std::string_view text, std::string_view extension,
                               NameCharset charset, QString& problem) {
    problem.clear();
    if (text.empty()) {
        problem = QStringLiteral("an empty pattern");
        return {};
    }
    if (text.front() == '/') {
        problem = QStringLiteral("an absolute path: it is taken under --output");
        return {};
    }
    // Before the extension is added, which would hide them.
    if (text.back() == '/') {
        problem = QStringLiteral("an empty folder level");
        return {};
    }
    // An odd run of '%' at the end leaves the last one unpaired; with the extension added it would
    // read as "%." and be reported as an unknown conversion. For a text of nothing but '%', npos
    // wraps round in the subtraction and the result is the full length.
    const std::size_t percents = text.size() - text.find_last_not_of('%') - 1;
    if (percents % 2 == 1) {
        problem = QStringLiteral("a '%' with no conversion after it");
        return {};
    }
    NamePattern pattern;
    problem = NamePatternParser(text, extension, charset).Read(pattern);
    if (!problem.isEmpty()) return {};
    // Keeps the text as given, without any extension the parser appended.
    pattern.m_text = std::string(text);
    pattern.m_charset = charset;
    return pattern;
}

// The date and time fields must not be negative, since the cast to unsigned would turn them into
// huge numbers. Only the instant and the offset carry a sign.
void NamePattern::Put(const Token& token, const NameFields& f, std::string& out) {
    switch (token.kind) {
        case Kind::Text: out.append(token.text); break;
        case Kind::Level: out.push_back('/'); break;
        case Kind::Year: PutNumber(out, std::uint64_t(f.year), 1); break;
        case Kind::Year2: PutNumber(out, std::uint64_t(f.year % 100), 2); break;
        case Kind::Month: PutNumber(out, std::uint64_t(f.month), 2); break;
        case Kind::Day: PutNumber(out, std::uint64_t(f.day), 2); break;
        case Kind::YearDay: PutNumber(out, std::uint64_t(f.yearDay), 3); break;
        case Kind::Hour: PutNumber(out, std::uint64_t(f.hour), 2); break;
        case Kind::Minute: PutNumber(out, std::uint64_t(f.minute), 2); break;
        case Kind::Second: PutNumber(out, std::uint64_t(f.second), 2); break;
        case Kind::Instant: PutSigned(out, f.instant); break;
        case Kind::Offset: {
            // The offset is in seconds, and its sign is written apart from its size: -12600 gives
            // 210 minutes and so "-0330". Seconds short of a whole minute are dropped.
            const std::int32_t minutes = (f.offset < 0 ? -f.offset : f.offset) / 60;
            out.push_back(f.offset < 0 ? '-' : '+');
            PutNumber(out, std::uint64_t(minutes / 60), 2);
            PutNumber(out, std::uint64_t(minutes % 60), 2);
            break;
        }
        case Kind::Zone: out.append(f.zone); break;
        // The width is a minimum and cuts nothing: with width 5, 42 gives "00042" and 123456 stays
        // "123456".
        case Kind::Counter: PutNumber(out, f.counter, token.width); break;
    }
}

// `levelEnds` may be null; otherwise it needs room for one entry per folder level. Each entry is
// the path's length just before a '/', so "2024/03/7.bmp" gives 4 and 7, the lengths of the two
// folder paths.
void NamePattern::Render(const NameFields& fields, std::string& path,
                         std::size_t* levelEnds) const {
    path.clear();
    int level = 0;
    for (const Token& token : m_tokens) {
        if (token.kind == Kind::Level && levelEnds != nullptr) levelEnds[level++] = path.size();
        Put(token, fields, path);
    }
}

std::string NamePattern::Render(const NameFields& fields) const {
    std::string path;
    Render(fields, path, nullptr);
    return path;
}

// Frames get equal keys when the date parts their pattern uses are equal; the time of day and the
// counter play no part. "%Y/%m/%N" in March 2024 gives "2024" and "03", each followed by the
// separator byte. Without date conversions the key is empty.
std::string NamePattern::DateKey(const NameFields& fields) const {
    std::string key;
    for (const Token& token : m_tokens) {
        switch (token.kind) {
            case Kind::Year:
            case Kind::Year2:
            case Kind::Month:
            case Kind::Day:
            case Kind::YearDay:
                Put(token, fields, key);
                key.push_back('\x1f');
                break;
            default:
                break;
        }
    }
    return key;
}

namespace {

bool Digits(std::string_view text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The signs are accepted because some zones have numeric abbreviations, such as "+03".
bool ZoneByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-';
}

}  // namespace

// The conversions that take a number of bytes try each length they can give, the shortest
// first; a name's level has at most a few such.
bool NamePattern::MatchesFrom(std::size_t token, std::string_view name, std::size_t at) const {
    // All tokens used is a match only if the name is used up too, so trailing bytes make it fail.
    if (token == m_tokens.size()) return at == name.size();
    const Token& t = m_tokens[token];
    const auto fixed = [&](std::size_t count) {
        return Digits(name, at, count) && MatchesFrom(token + 1, name, at + count);
    };
    // Tries the remaining tokens after each allowed length, and so backtracks. For "%Y%m" on
    // "202403" the year is tried as "2", "20" and "202" before "2024" leaves "03" for the month.
    const auto ranged = [&](std::size_t from, std::size_t least, std::size_t most, auto&& byte) {
        for (std::size_t n = 0; from + n <= name.size() && n <= most; ++n) {
            if (n >= least && MatchesFrom(token + 1, name, from + n)) return true;
            // A byte that does not fit rules out every greater length as well, so the search ends
            // here.
            if (from + n == name.size() || !byte(name[from + n])) return false;
        }
        return false;
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    switch (t.kind) {
        case Kind::Text:
            // `at` moves only past bytes already matched, so it stays within the name and substr
            // cannot throw.
            return name.substr(at, t.text.size()) == t.text &&
                   MatchesFrom(token + 1, name, at + t.text.size());
        // The name is a single path component, and CanNameFrame starts after the last Level token.
        case Kind::Level: return false;
        case Kind::Year: return ranged(at, 1, 4, digit);
        case Kind::Year2:
        case Kind::Month:
        case Kind::Day:
        case Kind::Hour:
        case Kind::Minute:
        // Checks the shape and not the range: "99" passes as a month.
        case Kind::Second: return fixed(2);
        case Kind::YearDay: return fixed(3);
        case Kind::Instant:
            // The comparison adds 1 to skip a minus sign, which is not counted among the digits.
            return ranged(at + (at < name.size() && name[at] == '-'), 1, 12, digit);
        case Kind::Offset:
            return at < name.size() && (name[at] == '+' || name[at] == '-') &&
                   Digits(name, at + 1, 4) && MatchesFrom(token + 1, name, at + 5);
        case Kind::Zone: return ranged(at, 0, 10, ZoneByte);
        // Longer numbers are accepted because Put does not cut them; 20 digits is the most a
        // 64-bit counter can have.
        case Kind::Counter: return ranged(at, std::max<std::size_t>(t.width, 1), 20, digit);
    }
    return false;
}

// Compares only the part of the pattern after its last folder level, so `name` must come without
// its folder.
bool NamePattern::CanNameFrame(std::string_view name) const {
    std::size_t first = m_tokens.size();
    while (first > 0 && m_tokens[first - 1].kind != Kind::Level) --first;
    // Without the check for no tokens, an empty pattern would match an empty name.
    return !m_tokens.empty() && MatchesFrom(first, name, 0);
}

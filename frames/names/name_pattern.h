#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A --names pattern: the path of each frame under the output folder, made of strftime's
// conversions of its stamp, a frame counter and '/' between folder levels. Parsing refuses what
// cannot name frames safely; rendering writes a frame's path into a buffer the caller keeps, so
// a run allocates nothing per frame. Knows no files and no schedule.

// What goes into a frame's name.
struct NameFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // the clock's reading
    int yearDay = 0;                                                     // 1 to 366
    std::int64_t instant = 0;                                            // seconds since 1970
    std::int32_t offset = 0;  // of the zone at the instant, seconds east of UTC
    const char* zone = "";    // its abbreviation
    std::uint64_t counter = 0;  // the frame's number in the run, from 1
};

// The parts of a stamp a pattern's names depend on.
enum NameUse : unsigned {
    kUsesYear = 1u << 0,
    kUsesMonth = 1u << 1,
    kUsesDay = 1u << 2,
    kUsesYearDay = 1u << 3,
    kUsesHour = 1u << 4,
    kUsesMinute = 1u << 5,
    kUsesSecond = 1u << 6,
    kUsesInstant = 1u << 7,
    kUsesOffset = 1u << 8,
    kUsesZone = 1u << 9,
    kUsesCounter = 1u << 10,
    kUsesDate = kUsesYear | kUsesMonth | kUsesDay | kUsesYearDay,
};

// Which bytes a name may hold besides '/': the portable file-name set (A-Z a-z 0-9 . _ -), or any.
enum class NameCharset { Portable, Any };

class NamePattern {
public:
    static constexpr int kMaxFolderLevels = 8;
    static constexpr std::size_t kMaxNameBytes = 255;
    // Room a frame's name leaves in its level for its temporary name beside it.
    static constexpr std::size_t kTemporaryBytes = 32;

    NamePattern() = default;

    // The pattern of `text` with `extension` (".bmp") added unless it ends in it, or an empty
    // one with `problem` saying what is wrong ("an empty folder level").
    static NamePattern Parse(std::string_view text, std::string_view extension,
                             NameCharset charset, QString& problem);

    bool IsEmpty() const { return m_tokens.empty(); }
    const std::string& Text() const { return m_text; }
    NameCharset Charset() const { return m_charset; }
    int FolderLevels() const { return m_folderLevels; }
    unsigned Uses() const { return m_uses; }
    // Whether its names tell apart two instants of one clock reading (the two passes of an hour
    // the clocks fall back over): by the offset, the zone or the instant.
    bool TellsPassesApart() const { return m_uses & (kUsesInstant | kUsesOffset | kUsesZone); }
    // What its folder levels use: the frame's folder changes only with these.
    unsigned FolderUses() const { return m_folderUses; }
    // The longest path it can make, in bytes.
    std::size_t MaxPathBytes() const { return m_maxPathBytes; }
    // Empty when every path fits the system's limit under a folder of `rootBytes` bytes (its '/'
    // included); else what is wrong.
    QString PathProblem(std::size_t rootBytes) const;

    // The frame's path under the output folder into `path`; `levelEnds` gets where each folder
    // level ends in it (the '/' after it), FolderLevels() of them.
    void Render(const NameFields& fields, std::string& path, std::size_t* levelEnds) const;
    std::string Render(const NameFields& fields) const;
    // The parts of the path that depend on the date alone, for telling dates apart.
    std::string DateKey(const NameFields& fields) const;
    // Whether `name` is one the pattern's last level can give a frame (its digits, signs and
    // text where the pattern has them), whatever the stamp.
    bool CanNameFrame(std::string_view name) const;

private:
    friend class NamePatternParser;
    enum class Kind : std::uint8_t {
        Text, Level, Year, Year2, Month, Day, YearDay, Hour, Minute, Second, Instant, Offset,
        Zone, Counter
    };
    struct Token {
        Kind kind;
        std::uint8_t width = 0;  // the counter's
        std::string text;        // Kind::Text's
    };
    static void Put(const Token& token, const NameFields& fields, std::string& out);
    bool MatchesFrom(std::size_t token, std::string_view name, std::size_t at) const;

    std::string m_text;
    NameCharset m_charset = NameCharset::Portable;
    std::vector<Token> m_tokens;
    int m_folderLevels = 0;
    unsigned m_uses = 0;
    unsigned m_folderUses = 0;
    std::size_t m_maxPathBytes = 0;
};

// Whether `c` is in the portable file-name set.
bool IsPortableNameByte(char c);

// Why `text` is refused for --names: "invalid pattern '<text>' for '--names' (<problem>)".
QString NamePatternRefusal(std::string_view text, const QString& problem);

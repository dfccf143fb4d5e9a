/*
 * Works out what a name pattern gives over a run's dates: which two stamps would get one name, how
 * many folders the names make, and whether the zone's texts fit the charset. Checker lists a day's
 * stamps once, then walks the dates, testing each within itself and against earlier dates with the
 * same date text. It compares stamps by small numeric keys and renders a name only for the pair it
 * reports. Offsets and abbreviations come from the process's time zone.
 */
#include "name_schedule.h"

#include <array>
#include <ctime>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "failure.h"
#include "local_instants.h"

namespace {

constexpr std::int64_t kDaySeconds = 86400;

std::int64_t OffsetAt(std::int64_t instant) { return UtcOffsetAt(std::time_t(instant)); }

// What of a stamp its name shows within a date: the parts of its time the pattern names, and
// the zone's offset or the instant where it names those.
struct StampKey {
    std::int64_t time = 0;
    // Stands for the zone's abbreviation as well: KeyOf fills it when the pattern names either.
    std::int64_t offset = 0;
    std::int64_t instant = 0;
    bool operator==(const StampKey&) const = default;
};
struct StampKeyHash {
    std::size_t operator()(const StampKey& k) const {
        // The hash only spreads the keys; operator== decides. A time of at most 86399 makes the
        // first product about 8.64e10, far inside 64 bits.
        return std::hash<std::int64_t>()(k.time * 1000003 ^ k.offset * 7919 ^ k.instant);
    }
};

class Checker {
public:
    Checker(const NamePattern& pattern, const RunSettings& settings)
        : m_pattern(pattern), m_settings(settings), m_uses(pattern.Uses()) {
        // SteadyRepeat reads m_stamps, so the list has to be filled first. Its order is the
        // schedule's, and the indexes compared below rest on that.
        EnumerateFrameStamps(settings, [&](const FrameStamp& s) { m_stamps.push_back(s); });
        m_steadyRepeat = SteadyRepeat();
    }

    // Stops at the first date that holds a repeat. A date enters m_days only after passing, so the
    // dates kept there share no name among themselves.
    std::optional<SharedName> Run(int days) {
        for (int day = 0; day < days; ++day) {
            const QDate date = m_settings.RunDate.addDays(day);
            Day today{date, LocalInstants(date), {}, {}};
            today.dateKey = m_pattern.DateKey(NameFieldsOf(date, {}, 0));
            // Keys are stored only where the offset can differ from stamp to stamp and the pattern
            // shows it.
            if (!today.zone.Steady() && (m_uses & (kUsesOffset | kUsesZone | kUsesInstant)))
                today.keys = KeysOf(today);
            std::optional<std::pair<Where, Where>> found = Within(today);
            for (const Day& earlier : m_days) {
                if (earlier.dateKey != today.dateKey) continue;
                const auto across = Across(earlier, today);
                // Both second stamps are today's, so their indexes compare directly. On a tie the
                // pair found before stays.
                if (across && (!found || across->second.index < found->second.index))
                    found = across;
            }
            if (found) return Shared(*found);
            m_days.push_back(std::move(today));
        }
        return std::nullopt;
    }

private:
    // Empty `keys` has a meaning: Within then takes the answer found once for such days, and KeyOf
    // works a key out on demand.
    struct Day {
        QDate date;
        LocalInstants zone;
        std::string dateKey;
        std::vector<StampKey> keys;  // by stamp, on a day whose clocks change
    };
    struct Where {
        QDate date;
        std::size_t index;
    };

    StampKey KeyOf(const Day& day, std::size_t index) const {
        if (!day.keys.empty()) return day.keys[index];
        const FrameStamp& s = m_stamps[index];
        StampKey key;
        key.time = TimeKey(s);
        const std::int64_t instant = day.zone.Earliest(s).seconds;
        if (m_uses & (kUsesOffset | kUsesZone)) key.offset = OffsetAt(instant);
        if (m_uses & kUsesInstant) key.instant = instant;
        return key;
    }

    // Parts the pattern does not name count as 0, so stamps it cannot tell apart get equal keys:
    // with hours and minutes named, 13:05:30 gives 46800 + 300 = 47100, as 13:05:00 does. A clock
    // reading gives at most 86399, which lets SteadyRepeat use the key as an index.
    std::int64_t TimeKey(const FrameStamp& s) const {
        return (m_uses & kUsesHour ? s.hour * 3600 : 0) + (m_uses & kUsesMinute ? s.minute * 60 : 0) +
               (m_uses & kUsesSecond ? s.second : 0);
    }

    // The vector is returned, not filled in place: KeyOf must find day.keys empty while this loop
    // runs, or it would read entries from it.
    std::vector<StampKey> KeysOf(const Day& day) const {
        std::vector<StampKey> keys;
        keys.reserve(m_stamps.size());
        for (std::size_t i = 0; i < m_stamps.size(); ++i) keys.push_back(KeyOf(day, i));
        return keys;
    }

    // Within a steady day the names differ where the named parts of the time do (the instants
    // all differ): the first stamp whose parts came before, and the one they came with.
    std::optional<std::pair<std::size_t, std::size_t>> SteadyRepeat() const {
        if (m_uses & (kUsesInstant | kUsesCounter)) return std::nullopt;
        // -1 marks a key not seen yet; otherwise the entry is the index of its first stamp. If
        // only hours and minutes are named and the schedule starts 00:00:00, 00:00:15, both keys
        // are 0 and the pair is (0, 1).
        std::vector<std::int32_t> seen(kDaySeconds, -1);
        for (std::size_t i = 0; i < m_stamps.size(); ++i) {
            std::int32_t& first = seen[std::size_t(TimeKey(m_stamps[i]))];
            if (first >= 0) return std::pair(std::size_t(first), i);
            first = std::int32_t(i);
        }
        return std::nullopt;
    }

    std::optional<std::pair<Where, Where>> Within(const Day& day) const {
        if (m_uses & kUsesCounter) return std::nullopt;
        // This also covers a day whose clocks change when the pattern names no offset, zone or
        // instant: its names depend on the reading alone.
        if (day.keys.empty()) {
            if (!m_steadyRepeat) return std::nullopt;
            return std::pair(Where{day.date, m_steadyRepeat->first},
                             Where{day.date, m_steadyRepeat->second});
        }
        std::unordered_map<StampKey, std::size_t, StampKeyHash> seen;
        for (std::size_t i = 0; i < day.keys.size(); ++i) {
            const auto [at, fresh] = seen.emplace(day.keys[i], i);
            if (!fresh) return std::pair(Where{day.date, at->second}, Where{day.date, i});
        }
        return std::nullopt;
    }

    // Two dates whose names share their date parts: the first stamp of the later one whose
    // time parts (and offset) the earlier one has.
    std::optional<std::pair<Where, Where>> Across(const Day& earlier, const Day& later) const {
        // Two dates have no instant in common.
        if (m_uses & (kUsesInstant | kUsesCounter)) return std::nullopt;
        const bool zoned = m_uses & (kUsesOffset | kUsesZone);
        if (!zoned || (earlier.keys.empty() && later.keys.empty())) {
            // One offset holds through each steady day, so comparing the two offsets settles every
            // stamp at once.
            if (zoned && earlier.zone.Offset() != later.zone.Offset()) return std::nullopt;
            // Date text and schedule are the same on both dates, so the very first stamp already
            // repeats.
            return std::pair(Where{earlier.date, 0}, Where{later.date, 0});
        }
        std::unordered_map<StampKey, std::size_t, StampKeyHash> had;
        // Filled from the last stamp back, so where several stamps have one key the lowest index
        // is written last and stays.
        for (std::size_t i = m_stamps.size(); i-- > 0;) had[KeyOf(earlier, i)] = i;
        for (std::size_t i = 0; i < m_stamps.size(); ++i)
            if (const auto at = had.find(KeyOf(later, i)); at != had.end())
                return std::pair(Where{earlier.date, at->second}, Where{later.date, i});
        return std::nullopt;
    }

    SharedName Shared(const std::pair<Where, Where>& pair) const {
        SharedName shared{pair.first.date, m_stamps[pair.first.index], pair.second.date,
                          m_stamps[pair.second.index], {}};
        shared.name = m_pattern.Render(NameFieldsOf(
            shared.secondDate, shared.second, EarliestInstant(shared.secondDate, shared.second)));
        return shared;
    }

    // Pattern and settings are borrowed and must outlive the checker, which FirstSharedName makes
    // for a single call.
    const NamePattern& m_pattern;
    const RunSettings& m_settings;
    unsigned m_uses;
    std::vector<FrameStamp> m_stamps;
    std::optional<std::pair<std::size_t, std::size_t>> m_steadyRepeat;
    std::vector<Day> m_days;  // before the one looked at
};

}  // namespace

// The reading is taken from the date and stamp, not from the instant: a stamp the clocks spring
// forward over still shows its scheduled time, while the offset is the instant's.
NameFields NameFieldsOf(const QDate& date, const FrameStamp& stamp, std::int64_t instant,
                        std::uint64_t counter, bool withZone) {
    NameFields fields;
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    fields.yearDay = date.dayOfYear();
    fields.hour = stamp.hour;
    fields.minute = stamp.minute;
    fields.second = stamp.second;
    fields.instant = instant;
    fields.counter = counter;
    if (!withZone) return fields;
    const std::time_t at = std::time_t(instant);
    std::tm local{};
    // If the conversion fails, the offset stays 0 and the zone empty. tm_zone points at text the C
    // library keeps, so the fields hold a borrowed pointer, not a copy.
    if (localtime_r(&at, &local) != nullptr) {
        fields.offset = std::int32_t(local.tm_gmtoff);
        fields.zone = local.tm_zone != nullptr ? local.tm_zone : "";
    }
    return fields;
}

std::int64_t EarliestInstant(const QDate& date, const FrameStamp& stamp) {
    return LocalInstants(date).Earliest(stamp).seconds;
}

std::optional<SharedName> FirstSharedName(const NamePattern& pattern, const RunSettings& settings,
                                          int days) {
    if (pattern.IsEmpty() || (pattern.Uses() & kUsesCounter)) return std::nullopt;
    return Checker(pattern, settings).Run(days);
}

// Renders a path only when something its folders name may have changed, and puts each new level
// into a set. With two levels, 240315/13 followed by 240315/14 leaves 240315, 240315/13 and
// 240315/14: three folders.
std::int64_t CountNameFolders(const NamePattern& pattern, const RunSettings& settings, int days) {
    const int levels = pattern.FolderLevels();
    if (levels == 0) return 0;
    std::unordered_set<std::string> folders;
    std::string path, last;
    std::size_t ends[NamePattern::kMaxFolderLevels] = {};
    std::uint64_t counter = 0;
    const unsigned uses = pattern.FolderUses();
    for (int day = 0; day < days; ++day) {
        const QDate date = settings.RunDate.addDays(day);
        const LocalInstants zone(date);
        NameFields fields = NameFieldsOf(date, {}, 0);
        // Keys are not negative, so the first stamp of each date is rendered.
        int lastKey = -1;
        EnumerateFrameStamps(settings, [&](const FrameStamp& s) {
            // The folders change only with what they name: a stamp that changes none of it
            // keeps the frame before's.
            const int key = (uses & kUsesHour ? s.hour * 3600 : 0) +
                            (uses & kUsesMinute ? s.minute * 60 : 0) +
                            (uses & (kUsesSecond | kUsesInstant | kUsesOffset | kUsesZone |
                                     kUsesCounter)
                                 ? s.second + s.minute * 60 + s.hour * 3600
                                 : 0);
            // Counted before the early returns, since a stamp that is skipped is a frame too. The
            // count runs on from date to date.
            ++counter;
            if (key == lastKey) return;
            lastKey = key;
            fields.hour = s.hour;
            fields.minute = s.minute;
            fields.second = s.second;
            fields.counter = counter;
            // These fields follow the instant, so patching the time parts is not enough.
            if (pattern.Uses() & (kUsesInstant | kUsesOffset | kUsesZone)) {
                fields = NameFieldsOf(date, s, zone.Earliest(s).seconds, counter);
            }
            pattern.Render(fields, path, ends);
            // Drops the frame's name: 240315/13/0000.bmp has the ends 6 and 9 and becomes
            // 240315/13.
            path.resize(ends[levels - 1]);
            if (path == last) return;  // the folders of the frame before
            // Those it shares with the frame before are counted.
            int level = 0;
            // A level is shared only if the earlier path ends there or has a '/' there. After
            // 240315/130, the text 240315/13 matches as a prefix but is another folder.
            while (level < levels && last.size() >= ends[level] &&
                   (last.size() == ends[level] || last[ends[level]] == '/') &&
                   last.compare(0, ends[level], path, 0, ends[level]) == 0)
                ++level;
            for (; level < levels; ++level) folders.emplace(path, 0, ends[level]);
            last = path;
        });
    }
    return std::int64_t(folders.size());
}

QString ZoneNameProblem(const NamePattern& pattern, const RunSettings& settings, int days) {
    const unsigned zoned = pattern.Uses() & (kUsesZone | kUsesOffset);
    if (zoned == 0 || pattern.Charset() == NameCharset::Any) return {};
    const auto outside = [](const char* conversion, const std::string& gives) {
        return QStringLiteral("'%1' gives '%2', outside the portable file-name set (A-Z a-z 0-9 "
                              ". _ -); --names-charset=any allows it")
            .arg(QLatin1String(conversion), QString::fromUtf8(gives));
    };
    for (int day = 0; day < days; ++day) {
        const QDate date = settings.RunDate.addDays(day);
        // The zone's names and offsets at the day's start and end: a change within it is at one
        // of them. An offset west of UTC gives '-', which the set holds; UTC and east, '+'.
        for (const int second : {0, 86399}) {
            // Adds elapsed seconds, not clock time: on a 23-hour day the second probe reads
            // 00:59:59 of the next date.
            const NameFields fields = NameFieldsOf(date, {}, EarliestInstant(date, {}) + second);
            for (const char* c = fields.zone; (zoned & kUsesZone) && *c != '\0'; ++c)
                if (!IsPortableNameByte(*c)) return outside("%Z", fields.zone);
            if ((zoned & kUsesOffset) && fields.offset >= 0) {
                NamePattern offset;
                QString unused;
                // A pattern of %z alone writes the offset into the message the way a name would
                // show it.
                offset = NamePattern::Parse("%z", "", NameCharset::Any, unused);
                return outside("%z", offset.Render(fields));
            }
        }
    }
    return {};
}

QString SharedNameText(const SharedName& shared) {
    const auto stamp = [](const QDate& date, const FrameStamp& s) {
        return QStringLiteral("%1 %2:%3:%4")
            .arg(date.toString(Qt::ISODate))
            .arg(s.hour, 2, 10, QLatin1Char('0'))
            .arg(s.minute, 2, 10, QLatin1Char('0'))
            .arg(s.second, 2, 10, QLatin1Char('0'));
    };
    // All three texts go into one arg call, so a name that itself holds "%1" is not substituted
    // again.
    return QStringLiteral("the stamps %1 and %2 share the name '%3'")
        .arg(stamp(shared.firstDate, shared.first), stamp(shared.secondDate, shared.second),
             PathText(shared.name));
}

/*
 * Walks a live run's stamps in clock order, one day's list at a time. The constructor finds the
 * first turn at or after the start; Advance and SeekBack move a day number and an index from
 * there, and Current and the look-ahead methods read the lists at that place. Day builds a list
 * when first asked for it and LetGo drops those far from the camera, while the marks of what was
 * met are kept apart and so outlast a dropped list.
 */
#include "live_turns.h"

#include <algorithm>

#include "local_instants.h"

namespace {

const std::vector<LiveTurn> kNone;

// Needs `turns` sorted by `at`; gives turns.size() when every turn is earlier, which callers read
// as none in this day.
std::size_t FirstAtOrAfter(const std::vector<LiveTurn>& turns, std::int64_t instant) {
    return std::size_t(std::lower_bound(turns.begin(), turns.end(), instant,
                                        [](const LiveTurn& turn, std::int64_t at) {
                                            return turn.at < at;
                                        }) -
                       turns.begin());
}

// A date's turns: each instant at which the clock shows a stamp, in their order (the hour the
// clocks fall back over comes twice, its second pass after the first).
std::vector<LiveTurn> TurnsOfDay(const RunSettings& settings, const FrameGaps& gaps, int day) {
    std::vector<LiveTurn> turns;
    const QDate date = settings.RunDate.addDays(day);
    LocalInstants instants(date);
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        const LocalInstants::Of2 of = instants.Of(stamp);
        const StampFate fate = gaps.FateOf(date, stamp);
        for (int i = 0; i < of.count; ++i) turns.push_back({day, stamp, of.ns[i], fate, 0});
    });
    // Stamps come in clock-face order with both passes side by side; sorting puts the whole first
    // pass before the second.
    std::stable_sort(turns.begin(), turns.end(),
                     [](const LiveTurn& a, const LiveTurn& b) { return a.at < b.at; });
    // From the back, so each turn takes the nearest written one at or after it: Written, Off,
    // Written, Off gives 0, 2, 2, 4, where 4, the size, means none.
    for (std::size_t i = turns.size(), next = turns.size(); i-- > 0;) {
        if (turns[i].fate == StampFate::Written) next = i;
        turns[i].nextWritten = next;
    }
    // The two passes of a stamp the clocks fall back over, each the other's twin.
    std::map<int, std::size_t> first;
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const FrameStamp& t = turns[i].stamp;
        // Twins are indexes into the sorted list, so this must follow the sort; emplace fails on
        // the second pass and hands back the first's index.
        const auto [at, fresh] = first.emplace(t.hour * 3600 + t.minute * 60 + t.second, i);
        if (fresh) continue;
        turns[i].twin = at->second;
        turns[at->second].twin = i;
    }
    return turns;
}

}  // namespace

LiveTurns::LiveTurns(const RunSettings& settings, int days, std::int64_t from,
                     const FrameGaps& gaps)
    : LiveTurns(days, [&settings, &gaps](int day) { return TurnsOfDay(settings, gaps, day); },
                from) {}

LiveTurns::LiveTurns(int days, DayTurns dayTurns, std::int64_t from)
    : m_days(days), m_dayTurns(std::move(dayTurns)), m_from(from), m_startReading(from) {
    // The first day with a turn at or after `from`.
    for (m_day = 0; m_day < m_days; ++m_day) {
        const std::vector<LiveTurn>& turns = Day(m_day);
        m_index = FirstAtOrAfter(turns, from);
        if (m_index < turns.size()) break;
    }
    m_index = m_day < m_days ? m_index : 0;
    LetGo();
}

const std::vector<LiveTurn>& LiveTurns::Day(int day) const {
    if (day < 0 || day >= m_days) return kNone;
    auto found = m_turns.find(day);
    // Map nodes do not move, so a list handed out stays put while other days are added; only
    // LetGo's erase ends it.
    if (found == m_turns.end()) found = m_turns.emplace(day, m_dayTurns(day)).first;
    return found->second;
}

int LiveTurns::NextDayWithTurns(int day) const {
    for (++day; day < m_days; ++day)
        if (!Day(day).empty()) return day;
    return m_days;
}

const LiveTurn* LiveTurns::Current() const {
    const std::vector<LiveTurn>& turns = Day(m_day);
    return m_index < turns.size() ? &turns[m_index] : nullptr;
}

void LiveTurns::SettleForward() {
    if (m_day >= m_days || m_index < Day(m_day).size()) return;
    m_day = NextDayWithTurns(m_day);
    m_index = 0;
    LetGo();
}

// A pointer from Current may not outlast this: when the next day with turns is more than one date
// on, LetGo erases the day just left.
void LiveTurns::Advance() {
    ++m_index;
    SettleForward();
}

void LiveTurns::SeekBack(std::int64_t now) {
    int day = std::min(m_day, m_days - 1);
    while (day > 0 && (Day(day).empty() || Day(day).front().at > now)) --day;
    if (day < 0) return;
    m_day = day;
    // The day found may hold only turns before `now`; the index is then its size and SettleForward
    // goes on to the next day.
    m_index = FirstAtOrAfter(Day(day), now);
    SettleForward();
    LetGo();
}

const LiveTurn* LiveTurns::NextWritten(std::size_t ahead) const {
    const std::vector<LiveTurn>& today = Day(m_day);
    // An index past today's end counts on into the next day: 5 turns, index 4 and `ahead` 1 give
    // 5, so 0 there.
    const std::size_t at = m_index + ahead;
    if (at < today.size() && today[at].nextWritten < today.size())
        return &today[today[at].nextWritten];
    const std::vector<LiveTurn>& next = Day(NextDayWithTurns(m_day));
    const std::size_t inNext = at < today.size() ? 0 : at - today.size();
    if (inNext >= next.size() || next[inNext].nextWritten >= next.size()) return nullptr;
    return &next[next[inNext].nextWritten];
}

const LiveTurn* LiveTurns::FirstOfNextDay() const {
    const std::vector<LiveTurn>& next = Day(NextDayWithTurns(m_day));
    return next.empty() ? nullptr : &next.front();
}

LiveTurns::Met LiveTurns::MetAt(std::size_t index) const {
    const auto found = m_met.find(m_day);
    return found != m_met.end() && index < found->second.size() ? found->second[index] : kNotMet;
}

bool LiveTurns::MetBefore() const { return MetAt(m_index) != kNotMet; }

bool LiveTurns::WrittenBefore() const {
    const LiveTurn* turn = Current();
    if (turn == nullptr) return false;
    return MetAt(m_index) == kWritten ||
           (m_passesShareNames && turn->twin != LiveTurn::kNoTwin && MetAt(turn->twin) == kWritten);
}

bool LiveTurns::BeforeStart() const {
    const LiveTurn* turn = Current();
    return turn != nullptr && turn->at < m_from;
}

void LiveTurns::Mark(Met met) {
    std::vector<Met>& day = m_met[m_day];
    // Marks go by index, so a day made again must yield the same turns in the same order.
    day.resize(Day(m_day).size(), kNotMet);
    day[m_index] = met;
}

void LiveTurns::MarkWritten() { Mark(kWritten); }

void LiveTurns::MarkMet() {
    // A written turn met again keeps its kWritten, which WrittenBefore needs.
    if (!MetBefore()) Mark(kPassed);
}

void LiveTurns::LetGo() {
    // The camera's day and those beside it stay; a step back further makes them again.
    for (auto it = m_turns.begin(); it != m_turns.end();)
        it = it->first < m_day - 1 || it->first > m_day + 2 ? m_turns.erase(it) : std::next(it);
}

std::int32_t CountLiveFrames(const RunSettings& settings, int days, std::int64_t from,
                             const FrameGaps& gaps) {
    std::int32_t count = 0;
    for (int day = 0; day < days; ++day) {
        const QDate date = settings.RunDate.addDays(day);
        LocalInstants instants(date);
        EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
            if (gaps.Any() && gaps.FateOf(date, stamp) != StampFate::Written) return;
            const LocalInstants::Of2 of = instants.Of(stamp);
            // The comparison adds 1 or 0, so of two passes the one before the start is left out.
            for (int i = 0; i < of.count; ++i) count += of.ns[i] >= from;
        });
    }
    return count;
}

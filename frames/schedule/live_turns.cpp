#include "live_turns.h"

#include <algorithm>

#include "local_instants.h"

LiveTurns::LiveTurns(const RunSettings& settings, int days, std::int64_t from,
                     const FrameGaps& gaps)
    : m_settings(settings), m_days(days), m_from(from), m_gaps(gaps) {
    m_day = Fill(0, m_today);
    m_nextDay = Fill(m_day + 1, m_next);
}

const LiveTurn* LiveTurns::Peek(std::size_t ahead) const {
    if (m_index + ahead < m_today.size()) return &m_today[m_index + ahead];
    const std::size_t inNext = m_index + ahead - m_today.size();
    return inNext < m_next.size() ? &m_next[inNext] : nullptr;
}

const LiveTurn* LiveTurns::NextWritten(std::size_t ahead) const {
    std::size_t at = m_index + ahead;
    if (at < m_today.size()) {
        if (m_today[at].nextWritten < m_today.size()) return &m_today[m_today[at].nextWritten];
        at = m_today.size();
    }
    const std::size_t inNext = at - m_today.size();
    if (inNext >= m_next.size() || m_next[inNext].nextWritten >= m_next.size()) return nullptr;
    return &m_next[m_next[inNext].nextWritten];
}

void LiveTurns::Advance() {
    if (++m_index < m_today.size()) return;
    m_today.swap(m_next);
    m_index = 0;
    m_day = m_nextDay;
    m_nextDay = Fill(m_day + 1, m_next);
}

// The turns of the first day from `day` on that has any (a day whose turns are all before
// `from`, or all in a gap of the clock, has none); that day, or m_days when none has.
int LiveTurns::Fill(int day, std::vector<LiveTurn>& turns) const {
    turns.clear();
    for (; day < m_days; ++day) {
        const QDate date = m_settings.RunDate.addDays(day);
        LocalInstants instants(date);
        EnumerateFrameStamps(m_settings, [&](const FrameStamp& stamp) {
            const LocalInstants::Of2 of = instants.Of(stamp);
            const StampFate fate = m_gaps.FateOf(date, stamp);
            for (int i = 0; i < of.count; ++i)
                if (of.ns[i] >= m_from) turns.push_back({day, stamp, of.ns[i], fate, 0});
        });
        if (!turns.empty()) break;
    }
    // The hour the clocks fall back over comes twice, its second pass after the first.
    std::stable_sort(turns.begin(), turns.end(),
                     [](const LiveTurn& a, const LiveTurn& b) { return a.at < b.at; });
    for (std::size_t i = turns.size(), next = turns.size(); i-- > 0;) {
        if (turns[i].fate == StampFate::Written) next = i;
        turns[i].nextWritten = next;
    }
    return day;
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
            for (int i = 0; i < of.count; ++i) count += of.ns[i] >= from;
        });
    }
    return count;
}

/*
 * Decides a stamp's fate from the gaps, the date and the time alone, keeping no state, so stamps
 * may be asked about in any order.
 */
#include "gaps.h"

namespace {

// SplitMix64's finaliser: every bit of the key reaches every bit of the result.
std::uint64_t Mixed(std::uint64_t key) {
    key += 0x9e3779b97f4a7c15ULL;
    key = (key ^ (key >> 30)) * 0xbf58476d1ce4e5b9ULL;
    key = (key ^ (key >> 27)) * 0x94d049bb133111ebULL;
    return key ^ (key >> 31);
}

}  // namespace

StampFate FrameGaps::FateOf(const QDate& date, const FrameStamp& stamp) const {
    const std::int32_t second = stamp.hour * 3600 + stamp.minute * 60 + stamp.second;
    for (const OffSpan& span : off)
        if (second >= span.from && second < span.to) return StampFate::Off;
    if (dropPercent <= 0) return StampFate::Written;
    if (dropPercent >= 100) return StampFate::Dropped;
    const std::uint64_t instant = std::uint64_t(date.toJulianDay()) * 86400 + std::uint64_t(second);
    // The seed is mixed first; XORed in raw, seeds 0 and 1 would merely swap the draws of
    // neighbouring seconds.
    const std::uint64_t draw = Mixed(Mixed(seed) ^ instant);
    // At 5 percent, remainders 0 to 4 drop; a higher percentage keeps those drops and adds more.
    return draw % 100 < std::uint64_t(dropPercent) ? StampFate::Dropped : StampFate::Written;
}

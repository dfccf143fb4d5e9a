#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "name_pattern.h"
#include "schedule.h"

// A names pattern over a run's schedule: the fields of each stamp's name, and whether two stamps
// of the schedule would share one. Reads the process's zone (TZ); writes nothing.

// The fields of the name of `stamp` on `date`, written at `instant` (seconds since 1970): the
// clock's reading, and the zone's offset and abbreviation at the instant unless `withZone` is
// false (a pattern that names neither: the frame loop need not ask the zone).
NameFields NameFieldsOf(const QDate& date, const FrameStamp& stamp, std::int64_t instant,
                        std::uint64_t counter = 0, bool withZone = true);

// The instant a stamp of the schedule is written at, at disk speed: the first at which the local
// clock shows it; for one the clocks spring forward over, as it reads on the offset before.
std::int64_t EarliestInstant(const QDate& date, const FrameStamp& stamp);

// Two stamps of a schedule that would get the same name.
struct SharedName {
    QDate firstDate;
    FrameStamp first;
    QDate secondDate;
    FrameStamp second;
    std::string name;
};

// The first two stamps (by the second of them, in the schedule's order) of `days` dates of
// `settings`' schedule that the pattern gives one name, or none. Every stamp counts, the gaps'
// too (their rows name them); the two passes of an hour the clocks fall back over are one stamp,
// the second replacing the first, unless the pattern tells them apart. A counter in the pattern
// names every frame apart. Looks at each stamp of a day at most once per day whose clocks change,
// and once for all the other days.
std::optional<SharedName> FirstSharedName(const NamePattern& pattern, const RunSettings& settings,
                                          int days);

// The folders a pattern's names make over `days` dates of the schedule, every level counted,
// each once however often the schedule comes back to it.
std::int64_t CountNameFolders(const NamePattern& pattern, const RunSettings& settings, int days);

// Empty when every zone abbreviation a pattern's %Z and every offset its %z gives over `days`
// dates is in its charset (%z west of UTC gives '-'); else what is wrong ("'%Z' gives '+04',
// outside the portable file-name set ...").
QString ZoneNameProblem(const NamePattern& pattern, const RunSettings& settings, int days);

// "the stamps 2024-03-15 00:00:00 and 2024-03-15 00:00:15 share the name '0000.bmp'".
QString SharedNameText(const SharedName& shared);

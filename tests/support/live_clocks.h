#pragma once

#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <ctime>
#include <functional>
#include <utility>

#include "run.h"

// Clocks and zones for live runs under test: nothing waits for the real time.

constexpr std::int64_t kNs = 1'000'000'000;

inline std::int64_t LocalNs(const QDate& date, int h, int m, int s, int ms = 0) {
    return QDateTime(date, QTime(h, m, s, ms)).toMSecsSinceEpoch() * 1'000'000;
}

inline qint64 UtcNs(const QDate& date, int h, int m, int s, int ms = 0) {
    return QDateTime(date, QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch() * 1'000'000;
}

// A real-time clock for a live run that moves only as the test says.
struct FakeClock {
    std::int64_t now = 0;
    std::function<void()> onSleep;  // a step of the clock, once, at the next sleep
    LiveClock Clock() {
        return {[this] { return now; },
                [this](std::int64_t deadline) {
                    if (onSleep) {
                        std::exchange(onSleep, nullptr)();
                        return;
                    }
                    now = std::max(now, deadline);
                }};
    }
};

// The process's zone for one test, put back after it.
class ZoneForTest {
public:
    explicit ZoneForTest(const QByteArray& zone)
        : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneForTest() {
        if (m_had) {
            qputenv("TZ", m_saved);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};

#pragma once

#include <QDate>
#include <QString>
#include <string>
#include <string_view>

#include "name_pattern.h"
#include "schedule.h"
#include "temporary_names.h"

// "0" followed by the number's decimal digits, cut to the last two characters: 5 -> "05".
QString TwoDigitText(int number);

// yymmdd: the century is dropped, so 2000-03-15 and 2100-03-15 both give "000315".
QString DateCode(const QDate& date);

// root + yymmdd: the run's date folder under a root that ends in '/'.
std::string DateFolderPath(const std::string& root, const QDate& date);

// The names of one run's output tree under a root that ends in '/': by default
//   root + yymmdd / yymmddHH / yymmddHHMMSS.bmp (or the extension given), caption
//   "yy/mm/dd HH:MM:SS";
// or the path a names pattern gives each stamp, with the same caption. The default names have a
// fixed length, so the buffers are built once and SetStamp only rewrites their time digits; a
// pattern's path is rendered into the same buffer: nothing is allocated per frame.
class OutputNames {
public:
    OutputNames(std::string root, const QDate& date, const char* extension = ".bmp",
                const NamePattern* pattern = nullptr);

    // `instant` (seconds since 1970) and `counter` (the frame's number in the run, from 1) only
    // reach a pattern's names.
    void SetStamp(const FrameStamp& stamp, std::int64_t instant = 0, std::uint64_t counter = 0);
    // Whether the names need SetStamp's instant.
    bool NeedsInstant() const {
        return m_pattern && (m_pattern->Uses() & (kUsesInstant | kUsesOffset | kUsesZone));
    }
    bool NeedsCounter() const { return m_pattern && (m_pattern->Uses() & kUsesCounter); }
    // Whether `name`, in a frame's folder, is the temporary name of a frame these names can give
    // (see IsTemporaryName), and whose.
    bool IsTemporaryName(const char* name, std::string_view& owner) const {
        return ::IsTemporaryName(name, m_pattern, owner);
    }

    // The folder levels of a frame's path below the root: 2 by default, a pattern's own.
    std::size_t Levels() const { return m_levels; }
    // The path to the end of level `i` (from 0), and that level's name.
    std::string_view LevelPath(std::size_t i) const {
        return std::string_view(m_framePath).substr(0, m_levelEnds[i]);
    }
    std::string_view LevelName(std::size_t i) const {
        const std::size_t start = i == 0 ? m_rootLength : m_levelEnds[i - 1] + 1;
        return std::string_view(m_framePath).substr(start, m_levelEnds[i] - start);
    }
    // The path of the frame's folder: its last level, or the root.
    std::string_view FrameFolder() const {
        return m_levels > 0 ? LevelPath(m_levels - 1) : std::string_view(m_framePath).substr(0, m_rootLength);
    }
    // The frame's path under the root.
    std::string_view Relative() const { return std::string_view(m_framePath).substr(m_rootLength); }

    // The default layout's folders and names (empty with a pattern).
    const std::string& DateFolder() const { return m_dateFolder; }
    const std::string& HourFolder() const { return m_hourFolder; }
    const std::string& FramePath() const { return m_framePath; }
    std::string_view HourFolderName() const;  // yymmddHH
    std::string_view FrameName() const;       // yymmddHHMMSS
    std::string_view Caption() const { return m_caption; }
    // The entries' names within their folders, for calls relative to an open folder.
    const char* HourFolderEntry() const { return m_hourFolder.c_str() + m_hourNameAt; }
    const char* FrameEntry() const { return m_framePath.c_str() + m_frameNameAt; }  // with .bmp

private:
    void SetPatternStamp(const FrameStamp& stamp, std::int64_t instant, std::uint64_t counter);

    std::string m_dateFolder;
    std::string m_hourFolder;
    std::string m_framePath;
    std::string m_caption;
    std::size_t m_hourNameAt = 0;   // where yymmddHH starts in m_hourFolder
    std::size_t m_frameNameAt = 0;  // where yymmddHHMMSS starts in m_framePath
    const NamePattern* m_pattern = nullptr;
    QDate m_date;
    std::size_t m_rootLength = 0;
    std::size_t m_levels = 2;
    std::size_t m_levelEnds[NamePattern::kMaxFolderLevels] = {};
    std::string m_rendered;  // a pattern's path under the root
};

/*
 * Keeps one run's paths and caption in buffers that are rewritten for each frame. The constructor
 * lays out the text for the date, and SetStamp then moves it to a stamp: by overwriting digits at
 * fixed places in the default layout, or by rendering the pattern behind the root. The views and
 * pointers handed out look into these buffers, so they show the latest stamp.
 */
#include "output_names.h"

#include "name_schedule.h"

#include <cstdint>
#include <ctime>

namespace {

// Writes exactly two characters and no terminator, in place; a number over 99 keeps its last two
// digits.
void PutTwoDigits(char* at, std::uint8_t number) {
    at[0] = static_cast<char>('0' + number / 10 % 10);
    at[1] = static_cast<char>('0' + number % 10);
}

}  // namespace

QString TwoDigitText(int number) {
    return (QStringLiteral("0") + QString::number(number)).right(2);
}

// Always six characters, which the fixed positions in OutputNames count on.
QString DateCode(const QDate& date) {
    return TwoDigitText(date.year()) + TwoDigitText(date.month()) + TwoDigitText(date.day());
}

std::string DateFolderPath(const std::string& root, const QDate& date) {
    return root + DateCode(date).toStdString();
}

OutputNames::OutputNames(std::string root, const QDate& date, const char* extension,
                         const NamePattern* pattern)
    : m_pattern(pattern), m_date(date), m_rootLength(root.size()) {
    const std::string code = DateCode(date).toStdString();
    m_caption = code.substr(0, 2) + '/' + code.substr(2, 2) + '/' + code.substr(4, 2) + " 00:00:00";
    if (m_pattern) {
        m_levels = std::size_t(m_pattern->FolderLevels());
        // m_rootLength was taken before this move empties `root`. The pattern is only pointed to
        // and must outlive the object.
        m_framePath = std::move(root);
        m_framePath.reserve(m_rootLength + m_pattern->MaxPathBytes());
        m_rendered.reserve(m_pattern->MaxPathBytes());
        // Renders once, so the level ends and the frame's name are valid before the first real
        // stamp.
        SetStamp({});
        return;
    }
    m_dateFolder = DateFolderPath(root, date);
    m_hourNameAt = m_dateFolder.size() + 1;
    m_hourFolder = m_dateFolder + '/' + code + "00";
    m_frameNameAt = m_hourFolder.size() + 1;
    m_framePath = m_hourFolder + '/' + code + "000000" + extension;
    m_levelEnds[0] = m_dateFolder.size();
    m_levelEnds[1] = m_hourFolder.size();
}

void OutputNames::SetStamp(const FrameStamp& stamp, std::int64_t instant, std::uint64_t counter) {
    // The caption is the frame's stamp regrouped: yy/mm/dd HH:MM:SS.
    PutTwoDigits(&m_caption[9], stamp.hour);
    PutTwoDigits(&m_caption[12], stamp.minute);
    PutTwoDigits(&m_caption[15], stamp.second);
    if (m_pattern) return SetPatternStamp(stamp, instant, counter);
    PutTwoDigits(&m_hourFolder[m_hourNameAt + 6], stamp.hour);
    // With the root "out/", the hour folder fills 11 to 18 and the frame's name starts at 20, so
    // the hour digits are at 17.
    PutTwoDigits(&m_framePath[m_frameNameAt - 3], stamp.hour);  // the hour folder inside the path
    PutTwoDigits(&m_framePath[m_frameNameAt + 6], stamp.hour);
    PutTwoDigits(&m_framePath[m_frameNameAt + 8], stamp.minute);
    PutTwoDigits(&m_framePath[m_frameNameAt + 10], stamp.second);
}

void OutputNames::SetPatternStamp(const FrameStamp& stamp, std::int64_t instant,
                                  std::uint64_t counter) {
    const NameFields fields = NameFieldsOf(m_date, stamp, instant, counter,
                                           (m_pattern->Uses() & (kUsesOffset | kUsesZone)) != 0);
    m_pattern->Render(fields, m_rendered, m_levelEnds);
    m_framePath.resize(m_rootLength);
    m_framePath.append(m_rendered);
    // Render counts from the start of its own text: with a root of 4 bytes, an end of 6 becomes
    // 10.
    for (std::size_t i = 0; i < m_levels; ++i) m_levelEnds[i] += m_rootLength;
    m_frameNameAt = m_levels > 0 ? m_levelEnds[m_levels - 1] + 1 : m_rootLength;
}

std::string_view OutputNames::HourFolderName() const {
    return std::string_view(m_hourFolder).substr(m_hourNameAt, 8);
}

std::string_view OutputNames::FrameName() const {
    return std::string_view(m_framePath).substr(m_frameNameAt, 12);
}

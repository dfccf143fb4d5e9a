/*
 * Builds the folder, path and caption strings once for a date, at midnight, then overwrites only
 * their digits for each stamp. The fixed offsets hold because the date code is six digits and each
 * number is written as exactly two. The name views point into these strings, so the next SetStamp
 * changes what they show.
 */
#include "output_names.h"

#include <cstdint>

namespace {

void PutTwoDigits(char* at, std::uint8_t number) {
    at[0] = static_cast<char>('0' + number / 10 % 10);
    at[1] = static_cast<char>('0' + number % 10);
}

}  // namespace

// Keeps the last two digits: 7 becomes "07", and 2024 becomes "02024", then "24".
QString TwoDigitText(int number) {
    return (QStringLiteral("0") + QString::number(number)).right(2);
}

QString DateCode(const QDate& date) {
    return TwoDigitText(date.year()) + TwoDigitText(date.month()) + TwoDigitText(date.day());
}

std::string DateFolderPath(const std::string& root, const QDate& date) {
    // No slash is added: the root must end in its own, as "out/" giving "out/240131".
    return root + DateCode(date).toStdString();
}

OutputNames::OutputNames(std::string root, const QDate& date, const char* extension) {
    const std::string code = DateCode(date).toStdString();
    m_dateFolder = DateFolderPath(root, date);
    m_hourNameAt = m_dateFolder.size() + 1;
    m_hourFolder = m_dateFolder + '/' + code + "00";
    m_frameNameAt = m_hourFolder.size() + 1;
    m_framePath = m_hourFolder + '/' + code + "000000" + extension;
    m_caption = code.substr(0, 2) + '/' + code.substr(2, 2) + '/' + code.substr(4, 2) + " 00:00:00";
}

void OutputNames::SetStamp(const FrameStamp& stamp) {
    PutTwoDigits(&m_hourFolder[m_hourNameAt + 6], stamp.hour);
    // In "240131/24013113/240131130509" the folder's hour digits sit three and two places before
    // the frame name, the slash one before.
    PutTwoDigits(&m_framePath[m_frameNameAt - 3], stamp.hour);  // the hour folder inside the path
    PutTwoDigits(&m_framePath[m_frameNameAt + 6], stamp.hour);
    PutTwoDigits(&m_framePath[m_frameNameAt + 8], stamp.minute);
    PutTwoDigits(&m_framePath[m_frameNameAt + 10], stamp.second);
    // The caption is the frame name regrouped: yy/mm/dd HH:MM:SS.
    PutTwoDigits(&m_caption[9], stamp.hour);
    PutTwoDigits(&m_caption[12], stamp.minute);
    PutTwoDigits(&m_caption[15], stamp.second);
}

std::string_view OutputNames::HourFolderName() const {
    return std::string_view(m_hourFolder).substr(m_hourNameAt, 8);
}

std::string_view OutputNames::FrameName() const {
    return std::string_view(m_framePath).substr(m_frameNameAt, 12);
}

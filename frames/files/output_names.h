#pragma once

#include <QDate>
#include <QString>
#include <string>
#include <string_view>

#include "schedule.h"

// "0" followed by the number's decimal digits, cut to the last two characters: 5 -> "05".
QString TwoDigitText(int number);

// yymmdd: the century is dropped, so 2000-03-15 and 2100-03-15 both give "000315".
QString DateCode(const QDate& date);

// root + yymmdd: the run's date folder under a root that ends in '/'.
std::string DateFolderPath(const std::string& root, const QDate& date);

// The names of one run's output tree under a root that ends in '/':
//   root + yymmdd / yymmddHH / yymmddHHMMSS.bmp (or the extension given), caption
//   "yy/mm/dd HH:MM:SS".
// Every name has a fixed length, so the buffers are built once and SetStamp only rewrites their
// time digits: nothing is allocated per frame.
class OutputNames {
public:
    OutputNames(std::string root, const QDate& date, const char* extension = ".bmp");

    void SetStamp(const FrameStamp& stamp);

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
    std::string m_dateFolder;
    std::string m_hourFolder;
    std::string m_framePath;
    std::string m_caption;
    std::size_t m_hourNameAt = 0;   // where yymmddHH starts in m_hourFolder
    std::size_t m_frameNameAt = 0;  // where yymmddHHMMSS starts in m_framePath
};

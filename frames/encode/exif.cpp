#include <cstdio>
#include <cstring>

#include "encoders.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// One 12-byte IFD entry at `at`; a value of 4 bytes or less stands in the entry itself.
void Entry(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t tag, std::uint16_t type,
           std::uint32_t count, std::uint32_t value) {
    Put16(out, at, tag);
    Put16(out, at + 2, type);
    Put32(out, at + 4, count);
    Put32(out, at + 8, value);
}

constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kUndefined = 7;

}  // namespace

std::vector<std::uint8_t> ExifSegment(const StampTime& time) {
    char dateTime[32];
    std::snprintf(dateTime, sizeof dateTime, "%04d:%02d:%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    char offset[16];
    const std::int32_t minutes =
        (time.offsetSeconds < 0 ? -time.offsetSeconds : time.offsetSeconds) / 60;
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", time.offsetSeconds < 0 ? '-' : '+',
                  int(minutes / 60), int(minutes % 60));

    // Offsets count from the TIFF header, little-endian ("II").
    constexpr std::uint32_t kIfd0 = 8;
    constexpr std::uint32_t kIfd0Entries = 2;
    constexpr std::uint32_t kDateTime = kIfd0 + 2 + kIfd0Entries * 12 + 4;
    constexpr std::uint32_t kExifIfd = kDateTime + 20;
    const std::uint32_t exifEntries = time.offsetKnown ? 3 : 2;
    const std::uint32_t original = kExifIfd + 2 + exifEntries * 12 + 4;
    const std::uint32_t offsetAt = original + 20;
    const std::uint32_t tiffSize = offsetAt + (time.offsetKnown ? 8 : 0);

    constexpr std::size_t kHead = 2 + 2 + 6;  // marker, length, "Exif\0\0"
    std::vector<std::uint8_t> out(kHead + tiffSize, 0);
    out[0] = 0xff;
    out[1] = 0xe1;
    const std::size_t length = out.size() - 2;
    out[2] = std::uint8_t(length >> 8);
    out[3] = std::uint8_t(length);
    std::memcpy(&out[4], "Exif\0\0", 6);
    std::vector<std::uint8_t> tiff(tiffSize, 0);
    tiff[0] = tiff[1] = 'I';
    Put16(tiff, 2, 42);
    Put32(tiff, 4, kIfd0);
    Put16(tiff, kIfd0, kIfd0Entries);
    Entry(tiff, kIfd0 + 2, 0x0132, kAscii, 20, kDateTime);  // DateTime
    Entry(tiff, kIfd0 + 14, 0x8769, kLong, 1, kExifIfd);    // the Exif IFD
    std::memcpy(&tiff[kDateTime], dateTime, 20);
    Put16(tiff, kExifIfd, std::uint16_t(exifEntries));
    Entry(tiff, kExifIfd + 2, 0x9000, kUndefined, 4, 0);  // ExifVersion, "0232" in place
    std::memcpy(&tiff[kExifIfd + 2 + 8], "0232", 4);
    Entry(tiff, kExifIfd + 14, 0x9003, kAscii, 20, original);  // DateTimeOriginal
    if (time.offsetKnown) Entry(tiff, kExifIfd + 26, 0x9011, kAscii, 7, offsetAt);
    std::memcpy(&tiff[original], dateTime, 20);
    if (time.offsetKnown) std::memcpy(&tiff[offsetAt], offset, 7);
    std::memcpy(&out[kHead], tiff.data(), tiff.size());
    return out;
}

#include <cstdio>
#include <cstring>

#include "encoders.h"

namespace {

// TIFF's field types that EXIF's tags take.
constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;
constexpr std::uint16_t kUndefined = 7;

// One tag, its value as its bytes (little-endian, "II").
struct Field {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> value;
};

void Append16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

Field Ascii(std::uint16_t tag, const char* text) {
    const std::size_t n = std::strlen(text) + 1;  // with its NUL
    return {tag, kAscii, std::uint32_t(n), std::vector<std::uint8_t>(text, text + n)};
}

Field Short(std::uint16_t tag, std::uint16_t v) {
    Field f{tag, kShort, 1, {}};
    Append16(f.value, v);
    return f;
}

Field Long(std::uint16_t tag, std::uint32_t v) {
    Field f{tag, kLong, 1, {}};
    Append32(f.value, v);
    return f;
}

Field Rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
    Field f{tag, kRational, 1, {}};
    Append32(f.value, numerator);
    Append32(f.value, denominator);
    return f;
}

Field Undefined(std::uint16_t tag, const char (&bytes)[5]) {
    return {tag, kUndefined, 4, std::vector<std::uint8_t>(bytes, bytes + 4)};
}

// An IFD's bytes: its count, entries, next-IFD offset (none) and the values that do not fit
// their entries, each at an even offset as TIFF wants them.
std::uint32_t IfdSize(const std::vector<Field>& fields) {
    std::uint32_t size = 2 + 12 * std::uint32_t(fields.size()) + 4;
    for (const Field& f : fields)
        if (f.value.size() > 4) size += std::uint32_t(f.value.size() + 1) / 2 * 2;
    return size;
}

// `fields` in the order given (ascending tags) as an IFD at the end of `tiff`.
void AppendIfd(std::vector<std::uint8_t>& tiff, const std::vector<Field>& fields) {
    const std::uint32_t at = std::uint32_t(tiff.size());
    std::uint32_t data = at + 2 + 12 * std::uint32_t(fields.size()) + 4;
    std::vector<std::uint8_t> values;
    Append16(tiff, std::uint32_t(fields.size()));
    for (const Field& f : fields) {
        Append16(tiff, f.tag);
        Append16(tiff, f.type);
        Append32(tiff, f.count);
        if (f.value.size() <= 4) {
            tiff.insert(tiff.end(), f.value.begin(), f.value.end());
            tiff.insert(tiff.end(), 4 - f.value.size(), 0);
            continue;
        }
        Append32(tiff, data + std::uint32_t(values.size()));
        values.insert(values.end(), f.value.begin(), f.value.end());
        if (values.size() % 2 != 0) values.push_back(0);
    }
    Append32(tiff, 0);
    tiff.insert(tiff.end(), values.begin(), values.end());
}

}  // namespace

std::vector<std::uint8_t> ExifSegment(const StampTime& time, int width, int height) {
    char dateTime[32];
    std::snprintf(dateTime, sizeof dateTime, "%04d:%02d:%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    char offset[16];
    const std::int32_t minutes =
        (time.offsetSeconds < 0 ? -time.offsetSeconds : time.offsetSeconds) / 60;
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", time.offsetSeconds < 0 ? '-' : '+',
                  int(minutes / 60), int(minutes % 60));

    // 72 pixels per inch, as a file that names no density; chroma sited at the centre, as JFIF's.
    std::vector<Field> ifd0 = {Rational(0x011a, 72, 1),           // XResolution
                               Rational(0x011b, 72, 1),           // YResolution
                               Short(0x0128, 2),                  // ResolutionUnit: inches
                               Ascii(0x0132, dateTime),           // DateTime
                               Short(0x0213, 1),                  // YCbCrPositioning: centred
                               Long(0x8769, 0)};                  // the Exif IFD, set below
    std::vector<Field> exif = {Undefined(0x9000, "0232"),         // ExifVersion
                               Ascii(0x9003, dateTime)};          // DateTimeOriginal
    if (time.offsetKnown) exif.push_back(Ascii(0x9011, offset));  // OffsetTimeOriginal
    const Field rest[] = {Undefined(0x9101, "\1\2\3\0"),         // ComponentsConfiguration: Y Cb Cr
                          Undefined(0xa000, "0100"),             // FlashpixVersion
                          Short(0xa001, 1),                      // ColorSpace: sRGB
                          Long(0xa002, std::uint32_t(width)),    // PixelXDimension
                          Long(0xa003, std::uint32_t(height))};  // PixelYDimension
    exif.insert(exif.end(), std::begin(rest), std::end(rest));

    // Offsets count from the TIFF header; IFD0 follows it, the Exif IFD follows IFD0.
    constexpr std::uint32_t kIfd0 = 8;
    ifd0.back() = Long(0x8769, kIfd0 + IfdSize(ifd0));
    std::vector<std::uint8_t> tiff = {'I', 'I'};
    Append16(tiff, 42);
    Append32(tiff, kIfd0);
    AppendIfd(tiff, ifd0);
    AppendIfd(tiff, exif);

    const std::size_t length = 2 + 6 + tiff.size();  // the length itself, "Exif\0\0", TIFF
    static constexpr std::uint8_t kHead[] = {0xff, 0xe1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    std::vector<std::uint8_t> out(sizeof kHead + tiff.size());
    std::memcpy(out.data(), kHead, sizeof kHead);
    out[2] = std::uint8_t(length >> 8);
    out[3] = std::uint8_t(length);
    std::memcpy(out.data() + sizeof kHead, tiff.data(), tiff.size());
    return out;
}

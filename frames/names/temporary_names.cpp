/*
 * Builds and recognizes the temporary names that stand beside frames, with the owner's mark
 * between the frame's name and the ending. Recognition first splits a name into frame and owner,
 * then asks the pattern, or the default layout, whether the frame could be its own. The owner
 * handed back is a view into the name given, so it lasts only as long as that text.
 */
#include "temporary_names.h"

#include <cstring>

#include "name_pattern.h"

namespace {

constexpr std::string_view kPart = ".part";

// The default layout's frame: yymmddHHMMSS and an extension without a dot.
bool IsDefaultFrame(std::string_view frame) {
    // Twelve digits, the dot and at least one character of extension.
    if (frame.size() < 12 + 2 || frame[12] != '.') return false;
    for (int i = 0; i < 12; ++i)
        if (frame[i] < '0' || frame[i] > '9') return false;
    return frame.find('.', 13) == std::string_view::npos;
}

// An earlier version's owner: a process number.
bool IsProcessNumber(std::string_view owner) {
    // Zeros alone or more than nine digits are not taken as an owner and stay part of the frame.
    return !owner.empty() && owner.size() <= 9 &&
           owner.find_first_not_of("0123456789") == std::string_view::npos &&
           owner.find_first_not_of('0') != std::string_view::npos;
}

// ".<frame>.<owner>.part" (or ".<frame>.part"): its frame, never empty, and its owner.
bool SplitTemporaryName(std::string_view whole, std::string_view& frame, std::string_view& owner) {
    // The leading dot and the ending's dot must be two characters, so ".part" alone is refused.
    if (whole.size() < 1 + kPart.size() || whole[0] != '.' || !whole.ends_with(kPart)) return false;
    frame = whole.substr(1, whole.size() - 1 - kPart.size());
    // The frame's name ends in its extension, never in a token or a process number.
    owner = {};
    // "240315130000.bmp.1234" splits into the frame "240315130000.bmp" and the owner "1234";
    // without the number, "bmp" stays and the owner is empty.
    if (const std::size_t dot = frame.rfind('.'); dot != std::string_view::npos) {
        const std::string_view last = frame.substr(dot + 1);
        if (IsRunToken(last) || IsProcessNumber(last)) {
            owner = last;
            frame = frame.substr(0, dot);
        }
    }
    return !frame.empty();
}

}  // namespace

bool IsRunToken(std::string_view token) {
    if (token.size() != kRunTokenDigits) return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string TemporarySuffix(std::string_view owner) {
    std::string suffix = ".";
    suffix += owner;
    suffix += kPart;
    return suffix;
}

std::string TemporaryName(std::string_view frame, std::string_view owner) {
    std::string name = ".";
    name += frame;
    name += TemporarySuffix(owner);
    return name;
}

bool IsTemporaryNameOfAnyFrame(std::string_view name, std::string_view& owner) {
    std::string_view frame;
    return SplitTemporaryName(name, frame, owner);
}

bool IsTemporaryName(const char* name, const NamePattern* pattern, std::string_view& owner) {
    std::string_view frame;
    // The owner may be set even when the frame is then refused, so it counts only on true.
    if (!SplitTemporaryName(std::string_view(name, std::strlen(name)), frame, owner)) return false;
    return pattern != nullptr ? pattern->CanNameFrame(frame) : IsDefaultFrame(frame);
}

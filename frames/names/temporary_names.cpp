#include "temporary_names.h"

#include <cstring>

#include "name_pattern.h"

namespace {

// The default layout's frame: yymmddHHMMSS and an extension without a dot.
bool IsDefaultFrame(std::string_view frame) {
    if (frame.size() < 12 + 2 || frame[12] != '.') return false;
    for (int i = 0; i < 12; ++i)
        if (frame[i] < '0' || frame[i] > '9') return false;
    return frame.find('.', 13) == std::string_view::npos;
}

// An earlier version's owner: a process number.
bool IsProcessNumber(std::string_view owner) {
    return !owner.empty() && owner.size() <= 9 &&
           owner.find_first_not_of("0123456789") == std::string_view::npos &&
           owner.find_first_not_of('0') != std::string_view::npos;
}

}  // namespace

bool IsRunToken(std::string_view token) {
    if (token.size() != kRunTokenDigits) return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsTemporaryName(const char* name, const NamePattern* pattern, std::string_view& owner) {
    const std::string_view whole(name, std::strlen(name));
    constexpr std::string_view kPart = ".part";
    if (whole.size() < 1 + kPart.size() || whole[0] != '.' ||
        whole.substr(whole.size() - kPart.size()) != kPart)
        return false;
    std::string_view frame = whole.substr(1, whole.size() - 1 - kPart.size());
    // The frame's name ends in its extension, never in a token or a process number.
    owner = {};
    if (const std::size_t dot = frame.rfind('.'); dot != std::string_view::npos) {
        const std::string_view last = frame.substr(dot + 1);
        if (IsRunToken(last) || IsProcessNumber(last)) {
            owner = last;
            frame = frame.substr(0, dot);
        }
    }
    return pattern != nullptr ? pattern->CanNameFrame(frame) : IsDefaultFrame(frame);
}

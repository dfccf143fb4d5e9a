#include "temporary_names.h"

#include <cstring>

bool IsRunToken(std::string_view token) {
    if (token.size() != kRunTokenDigits) return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsTemporaryName(const char* name, std::string_view& owner) {
    // ".yymmddHHMMSS.ext.part", or with ".<owner>" before ".part"
    const std::size_t length = std::strlen(name);
    constexpr std::size_t kPart = 5;  // ".part"
    if (length < 1 + 12 + 2 + kPart || name[0] != '.' ||
        std::strcmp(name + length - kPart, ".part") != 0)
        return false;
    for (int i = 1; i <= 12; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    if (name[13] != '.') return false;
    const std::string_view rest(name + 14, length - 14 - kPart);  // "ext" or "ext.<owner>"
    const std::size_t dot = rest.find('.');
    if (rest.empty() || dot == 0) return false;
    owner = {};
    if (dot == std::string_view::npos) return true;
    owner = rest.substr(dot + 1);
    if (IsRunToken(owner)) return true;
    if (owner.empty() || owner.size() > 9 ||
        owner.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    return owner.find_first_not_of('0') != std::string_view::npos;
}

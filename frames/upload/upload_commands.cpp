#include "upload_commands.h"

#include "run_lock.h"

std::string TemporaryName(std::string_view name, std::string_view token) {
    std::string temp = ".";
    temp += name;
    temp += '.';
    temp += token;
    temp += ".part";
    return temp;
}

std::vector<std::string> LeftoverNames(std::string_view listing, std::string_view token) {
    std::vector<std::string> names;
    constexpr std::string_view kPart = ".part";
    constexpr std::size_t kToken = 16;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view name = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
        // Some servers list a path, not a name.
        if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
        if (name.size() < 2 + kToken + kPart.size() + 1 || name.front() != '.' ||
            !name.ends_with(kPart))
            continue;
        const std::string_view owner =
            name.substr(name.size() - kPart.size() - kToken, kToken);
        if (name[name.size() - kPart.size() - kToken - 1] != '.' || !IsRunToken(owner) ||
            owner == token)
            continue;
        names.emplace_back(name);
    }
    return names;
}

std::string SftpQuoted(std::string_view path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

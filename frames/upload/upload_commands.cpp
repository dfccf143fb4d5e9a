/*
 * Picks other runs' temporary names out of a server's folder listing and quotes paths for SFTP
 * commands; both work on text alone and send nothing.
 */
#include "upload_commands.h"

std::vector<std::string> LeftoverNames(std::string_view listing, std::string_view token) {
    std::vector<std::string> names;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view name = listing.substr(0, end);
        // A last line without a newline is still read; the empty view then ends the loop.
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
        // Some servers list a path, not a name.
        if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
        // Only a run's token: a server never held an earlier version's frames.
        std::string_view owner;
        if (IsTemporaryNameOfAnyFrame(name, owner) && IsRunToken(owner) && owner != token)
            names.emplace_back(name);
    }
    return names;
}

std::string SftpQuoted(std::string_view path) {
    std::string quoted = "\"";
    for (const char c : path) {
        // So a"b\c becomes "a\"b\\c", outer quotes included.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

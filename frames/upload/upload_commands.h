#pragma once

#include <string>
#include <string_view>
#include <vector>

// The names and command words an upload sends, apart from the connection that sends them.

// ".<name>.<token>.part": hidden, beside its frame, and told apart by the run's token.
std::string TemporaryName(std::string_view name, std::string_view token);

// The names in a folder's listing (one a line) that are temporary names of runs other than
// `token`'s.
std::vector<std::string> LeftoverNames(std::string_view listing, std::string_view token);

// A path as libcurl's SFTP commands read one: in double quotes, '"' and '\' escaped.
std::string SftpQuoted(std::string_view path);

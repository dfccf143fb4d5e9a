#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "temporary_names.h"

// The names and command words an upload sends, apart from the connection that sends them; the
// temporary names' shape is the names stage's (TemporaryName, IsTemporaryNameOfAnyFrame).

// The names in a folder's listing (one a line) that are temporary names, of any frame, of runs
// other than `token`'s.
std::vector<std::string> LeftoverNames(std::string_view listing, std::string_view token);

// A path as libcurl's SFTP commands read one: in double quotes, '"' and '\' escaped.
std::string SftpQuoted(std::string_view path);

#pragma once

#include <cstddef>
#include <string_view>

class NamePattern;

// The digits of a run's token, which names its temporary files and its lock.
inline constexpr std::size_t kRunTokenDigits = 16;

// Whether `token` is one a run names its files with: 16 lowercase hexadecimal digits.
bool IsRunToken(std::string_view token);

// Whether `name` is the temporary name of a frame, ".<frame>.<owner>.part", and if so, whose:
// `owner` is a run's token, the process number that earlier versions named theirs by, or empty
// (earlier still, ".<frame>.part"). The frame is one `pattern` can name (nullptr: the default
// layout's yymmddHHMMSS.<ext>), so a sweep removes no file of another shape.
bool IsTemporaryName(const char* name, const NamePattern* pattern, std::string_view& owner);

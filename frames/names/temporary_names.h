#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class NamePattern;

// The digits of a run's token, which names its temporary files and its lock.
inline constexpr std::size_t kRunTokenDigits = 16;

// Whether `token` is one a run names its files with: 16 lowercase hexadecimal digits.
bool IsRunToken(std::string_view token);

// ".<owner>.part": what follows a frame's name in its temporary name.
std::string TemporarySuffix(std::string_view owner);

// ".<frame>.<owner>.part": hidden, beside its frame, and told apart by its owner's token.
std::string TemporaryName(std::string_view frame, std::string_view owner);

// Whether `name` has a temporary name's shape, whatever its frame, and if so whose (as below).
// A server's folder holds what any run's layout put there, so its sweep cannot ask one pattern.
bool IsTemporaryNameOfAnyFrame(std::string_view name, std::string_view& owner);

// Whether `name` is the temporary name of a frame, ".<frame>.<owner>.part", and if so, whose:
// `owner` is a run's token, the process number that earlier versions named theirs by, or empty
// (earlier still, ".<frame>.part"). The frame is one `pattern` can name (nullptr: the default
// layout's yymmddHHMMSS.<ext>), so a sweep removes no file of another shape.
bool IsTemporaryName(const char* name, const NamePattern* pattern, std::string_view& owner);

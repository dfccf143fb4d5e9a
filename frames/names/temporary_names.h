#pragma once

#include <cstddef>
#include <string_view>

// The digits of a run's token, which names its temporary files and its lock.
inline constexpr std::size_t kRunTokenDigits = 16;

// Whether `token` is one a run names its files with: 16 lowercase hexadecimal digits.
bool IsRunToken(std::string_view token);

// Whether `name` is the temporary name of a frame, and if so, whose: `owner` is a run's token,
// the process number that earlier versions named theirs by, or empty (earlier still).
bool IsTemporaryName(const char* name, std::string_view& owner);

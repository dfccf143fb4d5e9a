#pragma once

#include <string_view>

// Whether `name` is the temporary name of a frame, and if so, whose: `owner` is a run's token,
// the process number that earlier versions named theirs by, or empty (earlier still).
bool IsTemporaryName(const char* name, std::string_view& owner);

#pragma once

#include <string>

// Where the running program lives. The output tree and the free-space query both start here.
std::string ExecutablePath();

// The executable's folder with its trailing '/', so that names can be appended directly.
std::string ExecutableFolder();

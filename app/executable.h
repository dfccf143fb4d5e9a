#pragma once

#include <string>

// Where the running program lives. The output tree and the free-space query both start here.

// Remembers the program's path as it was started, for a system without /proc: argv[0] made
// absolute against the folder it was started in, or found on PATH. Call once, first thing.
void RememberStartupPath(const char* argv0);

// The executable's full path: what `link` (/proc/self/exe) leads to, else the path remembered at
// start-up. Throws Failure `"<link>" (<reason>)` when neither is known.
std::string ExecutablePath(const char* link = "/proc/self/exe");

// The executable's folder with its trailing '/', so that names can be appended directly.
std::string ExecutableFolder();

#pragma once

// The version of project() in the top CMakeLists.txt, the one place it is written, and the git
// commit the program was built from ("" outside a git checkout).
extern const char* const kProgramVersion;
extern const char* const kProgramCommit;

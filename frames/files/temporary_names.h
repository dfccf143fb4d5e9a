#pragma once

// Whether `name` is the temporary name of a frame, and if so, of which process (0: of a run that
// names no process, as earlier versions did).
bool IsTemporaryName(const char* name, long& pid);

#pragma once

#include <string>

#include "bmp_file.h"
#include "failure.h"
#include "file_calls.h"

// Stores the parts from the file's current offset, in one write where the system takes it (a
// partial write is followed by one for the rest). Returns 0, or the errno of the write that
// failed; a write that stores nothing counts as ENOSPC.
int WriteFrameBytes(int fd, FrameFileParts parts, const WritevCall& writev);

// `ファイル "<path>" (<reason>) を作成できません`
Failure CreateFailure(const std::string& path, int error);
// "ストリームへの書き込みエラー": not every byte of the frame could be stored.
Failure WriteFailure(const std::string& path, int error);

#pragma once

#include <QString>
#include <functional>
#include <thread>

#include "failure.h"

// Asked before each thread of a run starts, with its role ("encoder", "writer", "sync",
// "release"): 0, or an errno the start is refused with (a test's stand-in for a process that has
// no thread left to start).
using ThreadRefusal = std::function<int(const char* role)>;

// Starts `body` on `thread` with every signal blocked in it (a stop request must reach the run's
// own thread, which may be waiting for a frame's time). 0, or the errno of the refusal: a thread
// that cannot start is the caller's to handle, never the end of the program.
int StartThread(std::thread& thread, const char* role, std::function<void()> body,
                const ThreadRefusal& refusal = {});

// A run ended because one of its threads could not start: "スレッドを開始できません (<reason>)".
Failure ThreadFailure(int error);

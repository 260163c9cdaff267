// Operating-system facets of the program's worker threads. The threads
// themselves are standard C++ (std::thread); only their scheduling priority
// and the name debuggers show are host calls.
#pragma once

#include <string>

namespace qv::platform {

// Lowers the calling thread's priority by one step below normal
// (THREAD_PRIORITY_BELOW_NORMAL on Windows, one nice level on posix), so that
// background work yields to the window thread. Failure is harmless and
// ignored: the thread merely keeps its priority.
void LowerCurrentThreadPriority();

// Gives the calling thread a name for debuggers and process viewers. Hosts
// limit the length (15 bytes on Linux); the name is cut there, never in the
// middle of a UTF-8 sequence.
void SetCurrentThreadName(const std::string& name);

// The calling thread's name as the host keeps it ("" when unavailable).
std::string CurrentThreadName();

// The calling thread's niceness-like priority: larger means lower priority.
// Only for checks; 0 when the host cannot tell.
int CurrentThreadPriorityLevel();

}  // namespace qv::platform

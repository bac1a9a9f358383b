#pragma once

#include <functional>

// Runs work to its end on a new thread whose stack is 1 MiB, the size Windows gives the host's
// threads, so that a native test shows whether the code fits there. False when no such thread
// could be started (work has not run).
bool RunOnOneMebibyteStack(const std::function<void()>& work);

/*
 * Replaces the team's thread starter with one that lets only a fixed number of threads start,
 * refusing the rest with std::system_error and counting both. The counts are file-level globals
 * that each constructor resets, and the destructor puts back the earlier starter.
 */
#include "tests/support/thread_starts.h"

#include <system_error>
#include <thread>
#include <utility>

namespace {

// The living LimitedThreadStarts' counts (a ThreadStarter holds no state of its own).
int limit = 0;
int started = 0;
int refused = 0;

std::thread StartWhileStartable(std::function<void()> body) {
    // With a limit of 2, the third call finds started == 2, counts a refusal and throws.
    if (started == limit) {
        ++refused;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    ++started;
    return std::thread(std::move(body));
}

}  // namespace

LimitedThreadStarts::LimitedThreadStarts(int startable) {
    limit = startable;
    started = 0;
    refused = 0;
    before_ = SetThreadStarter(StartWhileStartable);
}

LimitedThreadStarts::~LimitedThreadStarts() {
    SetThreadStarter(before_);
}

int LimitedThreadStarts::Started() const {
    return started;
}

int LimitedThreadStarts::Refused() const {
    return refused;
}

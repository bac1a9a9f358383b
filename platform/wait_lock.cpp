/*
 * Backs WaitLock with an SRWLOCK and a CONDITION_VARIABLE cast from its two null pointers on
 * Windows, so no setup or teardown call is needed, and with std::mutex and std::condition_variable
 * elsewhere; Sleep needs the lock held and returns holding it.
 */
#include "platform/wait_lock.h"

#ifdef _WIN32
#include <windows.h>

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "each is one pointer, null at first");

void WaitLock::Lock() {
    AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_));
}

void WaitLock::Unlock() {
    ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_));
}

void WaitLock::Sleep() {
    SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&condition_),
                              reinterpret_cast<PSRWLOCK>(&lock_), INFINITE, 0);
}

void WaitLock::WakeAll() {
    WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&condition_));
}
#else
void WaitLock::Lock() {
    mutex_.lock();
}

void WaitLock::Unlock() {
    mutex_.unlock();
}

void WaitLock::Sleep() {
    // Adopts the mutex that Lock took; release after the wait leaves it locked for the caller's
    // Unlock.
    std::unique_lock<std::mutex> held(mutex_, std::adopt_lock);
    condition_.wait(held);
    held.release();
}

void WaitLock::WakeAll() {
    condition_.notify_all();
}
#endif

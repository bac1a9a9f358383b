#pragma once

// A lock and the condition its holders sleep on: Windows' slim reader/writer lock and condition
// variable on Windows, whose waits and wakes need no trip to the kernel's object manager (nor to
// Wine's server, where winpthreads' condition variables take a quarter of a millisecond a round
// trip), and the standard library's elsewhere.

#ifndef _WIN32
#include <condition_variable>
#include <mutex>
#endif

class WaitLock {
  public:
    WaitLock() = default;
    WaitLock(const WaitLock&) = delete;
    WaitLock& operator=(const WaitLock&) = delete;

    void Lock();
    void Unlock();
    // With the lock held: releases it until WakeAll (or spuriously) and holds it again on return.
    void Sleep();
    // Wakes every holder sleeping now.
    void WakeAll();

    // Holds the lock for a scope.
    class Held {
      public:
        explicit Held(WaitLock& lock) : lock_(lock) { lock_.Lock(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { lock_.Unlock(); }

      private:
        WaitLock& lock_;
    };

  private:
#ifdef _WIN32
    void* lock_ = nullptr;       // an SRWLOCK, unlocked when null
    void* condition_ = nullptr;  // a CONDITION_VARIABLE, its initial state null
#else
    std::mutex mutex_;
    std::condition_variable condition_;
#endif
};

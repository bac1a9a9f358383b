#pragma once

// The threads of a call's team: started for the call and joined before it returns, or kept by
// the caller between calls (KeptThreads, lent through a ThreadSource) and ended by it, never
// while the module loads or unloads.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/wait_lock.h"

// What a team's members share: the point they all wait for.
class Team {
  public:
    explicit Team(int members) : members_(members) {}

    // Returns once every member has called Wait as often as this one has, this call included:
    // what each wrote before it is then seen by all. A member that arrives early checks for the
    // others for a while before it sleeps: the parts between two waits take about as long on
    // every member, and a sleeping thread takes longer to wake (a quarter of a millisecond under
    // Wine).
    void Wait();

  private:
    const int members_;
    WaitLock lock_;
    std::atomic<int> arrived_{0};
    std::atomic<unsigned> round_{0};  // counts the waits all members have passed
};

// A count that some members of a team raise and others wait for, with a wait of its own: raising
// it wakes only the members waiting for it, and takes no lock while none sleeps.
class TeamCount {
  public:
    // Raises the count to value (where it is lower) and wakes the members waiting for it: what
    // the caller wrote before is then seen by those that find it at least as large.
    void Raise(int value);

    // Returns once the count is at least wanted, as Raise set it; checks for a while before it
    // sleeps, as Team::Wait does. Returns the count then.
    int WaitFor(int wanted);

    // The count now, for the one member that raises it.
    int Now() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<int> value_{0};
    std::atomic<int> sleepers_{0};  // members that found the count too low under the lock
    WaitLock lock_;
};

using TeamWork = std::function<void(int member, int members, Team& team)>;

// Starts a thread that runs body and returns it; throws std::system_error where no thread can be
// started, as std::thread's constructor does.
using ThreadStarter = std::thread (*)(std::function<void()> body);

// Makes every team from now on start its threads (kept or for one call) through starter, or
// through std::thread's constructor where starter is null, as before any call; returns the
// starter used until now (null for std::thread's). For tests, to see teams whose threads cannot
// all be started; not while a team starts threads.
ThreadStarter SetThreadStarter(ThreadStarter starter);

// Threads that wait between teams for the next: a call's team takes as many as it needs,
// starting more when it needs more. One call at a time.
class KeptThreads {
  public:
    KeptThreads() = default;
    KeptThreads(const KeptThreads&) = delete;
    KeptThreads& operator=(const KeptThreads&) = delete;
    // Ends every thread (End).
    ~KeptThreads();

    // Ends and joins every thread; they start again when a team needs them. Not while a team
    // runs on them.
    void End();

    // How many threads wait for teams. Not while a team runs on them.
    int Count() const { return int(threads_.size()); }

    // Runs work(member, members, team) on the caller, as member 0, and on up to wanted - 1 of
    // the threads, and returns once all have returned. members is how many run: wanted, or
    // fewer where a thread could not be started (std::system_error; at least 1, the caller).
    // Threads that could not be started are tried again by the next team that needs them.
    void RunTeam(int wanted, const TeamWork& work);

  private:
    void Loop(int member, unsigned seen);

    WaitLock lock_;
    std::vector<std::thread> threads_;  // member i + 1 is threads_[i]
    const TeamWork* work_ = nullptr;    // the team's, while one runs
    Team* team_ = nullptr;
    int members_ = 0;
    unsigned teams_ = 0;  // counts the teams started; a thread runs each once
    bool ending_ = false;
    std::atomic<int> running_{0};  // threads of the team that have not returned
};

// Lends kept threads to one call at a time; the lender decides how long it keeps them.
class ThreadSource {
  public:
    // Threads for the caller alone until taken back, or null when none can be lent now (then
    // the caller starts its own).
    virtual KeptThreads* Lend() noexcept = 0;
    // Takes back what Lend gave; the caller no longer uses it.
    virtual void TakeBack(KeptThreads* threads) noexcept = 0;

  protected:
    ~ThreadSource() = default;
};

// KeptThreads::RunTeam on threads lent by source where it lends them, else on threads started
// for this call and joined before it returns. work must not throw, and every member must call
// team.Wait() as often as the others. Throws only where the threads' own bookkeeping cannot be
// allocated, before any member runs.
void RunTeam(int wanted, const TeamWork& work, ThreadSource* source = nullptr);

#pragma once

// The threads of one call: started by the call that needs them and joined before it returns, so
// that none outlives what it serves or runs while the module loads or unloads.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// What a team's members share: the count of members and the point they all wait for.
class Team {
  public:
    // Returns once every member has called Wait as often as this one has, this call included:
    // what each wrote before it is then seen by all. A member that arrives early checks for the
    // others for 20 microseconds before it sleeps: the parts between two waits take about as
    // long on every member, and a sleeping thread takes longer than that to wake.
    void Wait();

  private:
    friend void RunTeam(int, const std::function<void(int, int, Team&)>&);
    int Members();

    std::mutex mutex_;
    std::condition_variable changed_;
    int members_ = 0;  // 0 until every thread that could be started is
    std::atomic<int> arrived_{0};
    std::atomic<unsigned> round_{0};  // counts the waits all members have passed
};

// Runs work(member, members, team) on the caller, as member 0, and on up to wanted - 1 threads
// started for it, and returns once all have returned. members is how many run: wanted, or fewer
// where a thread could not be started (at least 1, the caller). work must not throw, and every
// member must call team.Wait() as often as the others. Throws only where the threads' own
// bookkeeping cannot be allocated, before any starts.
void RunTeam(int wanted, const std::function<void(int member, int members, Team& team)>& work);

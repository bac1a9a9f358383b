#include "hdr/decode/team.h"

#include <emmintrin.h>

#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// How long a member that arrives early checks for the others before it sleeps.
constexpr std::chrono::microseconds kCheckFor{20};

}  // namespace

void Team::Wait() {
    const unsigned round = round_.load(std::memory_order_acquire);
    // members_ is set before any member runs and never changes after.
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == members_) {
        arrived_.store(0, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            round_.store(round + 1, std::memory_order_release);
        }
        changed_.notify_all();
        return;
    }
    const auto until = std::chrono::steady_clock::now() + kCheckFor;
    do {
        for (int i = 0; i < 64; ++i) {
            if (round_.load(std::memory_order_acquire) != round) return;
            _mm_pause();
        }
    } while (std::chrono::steady_clock::now() < until);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return round_.load(std::memory_order_acquire) != round; });
}

// The count of members, once the caller has started every thread it could.
int Team::Members() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return members_ != 0; });
    return members_;
}

void RunTeam(int wanted, const std::function<void(int member, int members, Team& team)>& work) {
    Team team;
    std::vector<std::thread> threads;
    threads.reserve(size_t(wanted > 1 ? wanted - 1 : 0));
    for (int member = 1; member < wanted; ++member) {
        try {
            threads.emplace_back([&team, &work, member] { work(member, team.Members(), team); });
        } catch (const std::system_error&) {
            break;  // fewer members take the work
        }
    }
    int members;
    {
        std::lock_guard<std::mutex> lock(team.mutex_);
        members = team.members_ = int(threads.size()) + 1;
    }
    team.changed_.notify_all();
    work(0, members, team);
    for (std::thread& thread : threads) thread.join();
}

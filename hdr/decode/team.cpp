#include "hdr/decode/team.h"

#include <system_error>
#include <thread>
#include <vector>

void Team::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    const unsigned round = round_;
    if (++arrived_ == members_) {
        arrived_ = 0;
        ++round_;
        changed_.notify_all();
        return;
    }
    changed_.wait(lock, [&] { return round_ != round; });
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

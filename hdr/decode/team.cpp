#include "hdr/decode/team.h"

#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace {

// How long a member that arrives early checks for the others before it sleeps.
constexpr std::chrono::microseconds kCheckFor{50};

ThreadStarter thread_starter = nullptr;  // null: std::thread's constructor

// Checks done() until it holds or kCheckFor has passed; returns whether it holds.
template <typename Done>
bool CheckAWhile(const Done& done) {
    const auto until = std::chrono::steady_clock::now() + kCheckFor;
    do {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            _mm_pause();
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace

ThreadStarter SetThreadStarter(ThreadStarter starter) {
    return std::exchange(thread_starter, starter);
}

void Team::Wait() {
    const unsigned round = round_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == members_) {
        arrived_.store(0, std::memory_order_relaxed);
        const WaitLock::Held held(lock_);
        round_.store(round + 1, std::memory_order_release);
        lock_.WakeAll();
        return;
    }
    const auto passed = [&] { return round_.load(std::memory_order_acquire) != round; };
    if (CheckAWhile(passed)) return;
    const WaitLock::Held held(lock_);
    while (!passed()) lock_.Sleep();
}

// A member that sleeps counts itself before it checks the count, and Raise checks for sleepers
// after it raised the count, both in the one order all threads agree on: either the member finds
// the count raised, or Raise finds the member and wakes it under the lock, which the member
// holds until it sleeps.
void TeamCount::Raise(int value) {
    int now = value_.load(std::memory_order_relaxed);
    do {
        if (now >= value) return;
    } while (!value_.compare_exchange_weak(now, value, std::memory_order_seq_cst));
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    const WaitLock::Held held(lock_);
    lock_.WakeAll();
}

int TeamCount::WaitFor(int wanted) {
    int value = 0;
    const auto reached = [&] {
        value = value_.load(std::memory_order_seq_cst);
        return value >= wanted;
    };
    if (CheckAWhile(reached)) return value;
    const WaitLock::Held held(lock_);
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    while (!reached()) lock_.Sleep();
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
    return value;
}

KeptThreads::~KeptThreads() {
    End();
}

void KeptThreads::End() {
    {
        const WaitLock::Held held(lock_);
        ending_ = true;
        lock_.WakeAll();
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    const WaitLock::Held held(lock_);
    ending_ = false;
}

void KeptThreads::RunTeam(int wanted, const TeamWork& work) {
    // Room first: a started thread is then kept without an allocation that could fail.
    if (int(threads_.size()) + 1 < wanted) threads_.reserve(size_t(wanted) - 1);
    while (int(threads_.size()) + 1 < wanted) {
        try {
            // Only this caller changes teams_; a new thread waits for the next team.
            const int member = int(threads_.size()) + 1;
            const unsigned seen = teams_;
            const auto body = [this, member, seen] { Loop(member, seen); };
            threads_.push_back(thread_starter ? thread_starter(body) : std::thread(body));
        } catch (const std::system_error&) {
            break;  // fewer members take the work
        }
    }
    const int members = std::max(1, std::min(wanted, int(threads_.size()) + 1));
    Team team(members);
    if (members > 1) {
        const WaitLock::Held held(lock_);
        work_ = &work;
        team_ = &team;
        members_ = members;
        running_.store(members - 1, std::memory_order_relaxed);
        ++teams_;
        lock_.WakeAll();
    }
    work(0, members, team);
    const auto returned = [&] { return running_.load(std::memory_order_acquire) == 0; };
    if (members > 1 && !CheckAWhile(returned)) {
        const WaitLock::Held held(lock_);
        while (!returned()) lock_.Sleep();
    }
}

// A kept thread: runs as member of each team after the seen-th that has one for it, until the
// threads end.
void KeptThreads::Loop(int member, unsigned seen) {
    const WaitLock::Held held(lock_);
    while (true) {
        while (!ending_ && teams_ == seen) lock_.Sleep();
        if (ending_) return;
        seen = teams_;
        if (member >= members_) continue;
        const TeamWork& work = *work_;
        Team& team = *team_;
        const int members = members_;
        lock_.Unlock();
        work(member, members, team);
        lock_.Lock();
        if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) lock_.WakeAll();
    }
}

void RunTeam(int wanted, const TeamWork& work, ThreadSource* source) {
    KeptThreads* const lent = source ? source->Lend() : nullptr;
    if (lent) {
        lent->RunTeam(wanted, work);
        source->TakeBack(lent);
        return;
    }
    KeptThreads own;
    own.RunTeam(wanted, work);
}

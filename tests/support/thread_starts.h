#pragma once

#include "hdr/decode/team.h"

// Teams whose threads cannot all be started: while one lives, every team's threads (kept ones
// and those started for a call) start through it, the first startable as std::thread starts
// them and each one after failing with std::system_error, as where the system starts no more.
// One at a time, on the thread that runs the teams.
class LimitedThreadStarts {
  public:
    explicit LimitedThreadStarts(int startable);
    LimitedThreadStarts(const LimitedThreadStarts&) = delete;
    LimitedThreadStarts& operator=(const LimitedThreadStarts&) = delete;
    // Puts back the starter used before.
    ~LimitedThreadStarts();

    // How many threads started through it, and how many it refused.
    int Started() const;
    int Refused() const;

  private:
    ThreadStarter before_;
};

// Lends the one KeptThreads it holds to every call.
class OneLender final : public ThreadSource {
  public:
    KeptThreads* Lend() noexcept override { return &threads; }
    void TakeBack(KeptThreads*) noexcept override {}

    KeptThreads threads;
};

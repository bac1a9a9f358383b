// The threads of a call's team: every member runs once, all see the same count, and what each
// wrote before a Wait is seen by all after it; on threads started for the call or kept between
// calls, more started when a team needs more; fewer members where threads cannot be started.
#include "hdr/decode/team.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/thread_starts.h"

namespace {

// Runs a team of wanted members that sum what all wrote, 50 times over; returns its members.
int CheckedTeam(int wanted, ThreadSource* source) {
    constexpr int kRounds = 50;
    std::vector<int> counts(size_t(wanted), 0), members_seen(size_t(wanted), 0);
    std::vector<int> sums(size_t(wanted) * kRounds, -1);
    int members = 0;
    RunTeam(
        wanted,
        [&](int member, int team_members, Team& team) {
            members_seen[size_t(member)] = team_members;
            for (int round = 0; round < kRounds; ++round) {
                counts[size_t(member)] = round + 1;
                team.Wait();
                int sum = 0;
                for (int m = 0; m < team_members; ++m) sum += counts[size_t(m)];
                sums[size_t(member) * kRounds + size_t(round)] = sum;
                team.Wait();
            }
            if (member == 0) members = team_members;
        },
        source);
    EXPECT_GE(members, 1);
    EXPECT_LE(members, wanted);
    for (int m = 0; m < members; ++m) {
        EXPECT_EQ(members_seen[size_t(m)], members);
        for (int round = 0; round < kRounds; ++round)
            EXPECT_EQ(sums[size_t(m) * kRounds + size_t(round)], members * (round + 1));
    }
    return members;
}

TEST(Team, MembersMeetAtEveryWait) {
    for (int wanted : {1, 2, 3, 8}) EXPECT_EQ(CheckedTeam(wanted, nullptr), wanted);
}

TEST(Team, KeptThreadsServeTeamAfterTeam) {
    OneLender lender;
    for (int wanted : {3, 1, 8, 2, 8, 5}) {
        EXPECT_EQ(CheckedTeam(wanted, &lender), wanted);
        EXPECT_GE(lender.threads.Count(), wanted - 1);
    }
    EXPECT_EQ(lender.threads.Count(), 7);
    lender.threads.End();
    EXPECT_EQ(lender.threads.Count(), 0);
    EXPECT_EQ(CheckedTeam(4, &lender), 4);
    EXPECT_EQ(lender.threads.Count(), 3);
}

// Where threads cannot be started, a team has those that started and the caller, each meeting
// the others; kept threads that could not start are started by the next team that needs them.
TEST(Team, ThreadsThatCannotStartLeaveFewerMembers) {
    for (int startable : {0, 1, 3}) {
        SCOPED_TRACE(std::to_string(startable) + " threads startable");
        {
            const LimitedThreadStarts starts(startable);
            EXPECT_EQ(CheckedTeam(8, nullptr), startable + 1);
            EXPECT_EQ(starts.Started(), startable);
            EXPECT_EQ(starts.Refused(), 1);
        }
        OneLender lender;
        {
            const LimitedThreadStarts starts(startable);
            EXPECT_EQ(CheckedTeam(8, &lender), startable + 1);
            EXPECT_EQ(lender.threads.Count(), startable);
        }
        EXPECT_EQ(CheckedTeam(8, &lender), 8);
        EXPECT_EQ(lender.threads.Count(), 7);
    }
}

// One member raises a count step by step, each step after writing its value, and lowers it
// never; the others wait for every step (sleeping where the raiser dawdles) and find the values
// written before it.
TEST(TeamCount, WaitersSeeWhatWasWrittenBeforeEachRaise) {
    constexpr int kSteps = 200;
    for (int wanted : {2, 3, 8}) {
        TeamCount count;
        std::vector<int> values(kSteps + 1, 0);
        std::vector<int> wrong(size_t(wanted), 0);
        RunTeam(wanted, [&](int member, int, Team& team) {
            if (member == 0) {
                for (int step = 1; step <= kSteps; ++step) {
                    values[size_t(step)] = step * 3;
                    count.Raise(step);
                    count.Raise(step - 1);
                    if (step % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            } else {
                for (int step = 1; step <= kSteps; ++step) {
                    const int now = count.WaitFor(step);
                    if (now < step || values[size_t(step)] != step * 3) ++wrong[size_t(member)];
                }
            }
            team.Wait();
        });
        for (int m = 1; m < wanted; ++m) EXPECT_EQ(wrong[size_t(m)], 0) << "member " << m;
        EXPECT_EQ(count.Now(), kSteps);
    }
}

}  // namespace

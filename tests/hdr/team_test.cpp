// The threads of one call: every member runs once, all see the same count, and what each wrote
// before a Wait is seen by all after it.
#include "hdr/decode/team.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Team, MembersMeetAtEveryWait) {
    for (int wanted : {1, 2, 3, 8}) {
        SCOPED_TRACE(wanted);
        constexpr int kRounds = 50;
        std::vector<int> counts(size_t(wanted), 0), members_seen(size_t(wanted), 0);
        std::vector<int> sums(size_t(wanted) * kRounds, -1);
        int members = 0;
        RunTeam(wanted, [&](int member, int team_members, Team& team) {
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
        });
        ASSERT_GE(members, 1);
        ASSERT_LE(members, wanted);
        for (int m = 0; m < members; ++m) {
            EXPECT_EQ(members_seen[size_t(m)], members);
            for (int round = 0; round < kRounds; ++round)
                EXPECT_EQ(sums[size_t(m) * kRounds + size_t(round)], members * (round + 1));
        }
    }
}

}  // namespace

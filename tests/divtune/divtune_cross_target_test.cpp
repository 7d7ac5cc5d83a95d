// The host's divtune and the 32-bit x86 build print the same bytes and exit
// alike, for every boundary value and for malformed argument texts.

#include "divtune_model.h"
#include "parallel_for.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::vector<std::string>> argumentLists()
{
    // The long digit strings include values one past each 64-bit limit, and the last list has
    // further arguments after a valid first one.
    std::vector<std::vector<std::string>> lists = {{}, {""}, {"abc"}, {"+"}, {"-"}, {"  +66000000xyz"},
        {" \t50000000"}, {"99999999999999999999"}, {"-99999999999999999999"}, {"9223372036854775808"},
        {"-9223372036854775809"}, {"50000000", "7", "x"}};
    for (std::int64_t value : divtunemodel::boundaryValues())
        lists.push_back({std::to_string(value)});
    return lists;
}

TEST(DivtuneCrossTarget, ThirtyTwoBitBuildPrintsTheSameBytes)
{
    // A failed ASSERT ends the test here, so a missing peer gives one message instead of a
    // difference for each list.
    ASSERT_EQ(access(DIVTUNE_PEER_PATH, X_OK), 0)
        << DIVTUNE_PEER_PATH << " is missing: build the i686 preset first";
    const std::vector<std::vector<std::string>> lists = argumentLists();
    std::mutex failuresLock;
    std::vector<std::string> failures;
    testsupport::parallelFor(lists.size(), [&](std::size_t i) {
        const testsupport::ProgramRun host = testsupport::runProgram(DIVTUNE_PATH, lists[i]);
        const testsupport::ProgramRun peer = testsupport::runProgram(DIVTUNE_PEER_PATH, lists[i]);
        if (host.output != peer.output || host.exitStatus != peer.exitStatus) {
            // Callbacks running at the same time must not push into the shared vector together;
            // entries therefore stand in the order they were recorded, not in list order.
            const std::lock_guard<std::mutex> hold(failuresLock);
            // An empty list has no front element to name it by.
            failures.push_back(lists[i].empty() ? "(no argument)" : lists[i].front());
        }
    });
    // The message is built only when the check fails, so front() is not reached on an empty
    // vector.
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << lists.size()
                                  << " argument lists differ, the first: " << failures.front();
}

}   // namespace

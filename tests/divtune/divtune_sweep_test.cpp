// divtune against the literal candidate-by-candidate scan, at every wanted
// value where a row can appear, vanish or change.

#include "divtune_model.h"
#include "parallel_for.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

TEST(DivtuneSweep, MatchesTheExhaustiveScanAtEveryBoundary)
{
    const std::vector<std::int64_t> values = divtunemodel::boundaryValues();
    std::mutex failuresLock;
    std::vector<std::string> failures;
    // Each index runs its own process, so the workers share only the list of failures and the
    // values, which they just read.
    testsupport::parallelFor(values.size(), [&](std::size_t i) {
        const std::string argument = std::to_string(values[i]);
        const testsupport::ProgramRun run = testsupport::runProgram(DIVTUNE_PATH, {argument});
        if (run.output != divtunemodel::expectedReport(values[i]) || run.exitStatus != 0) {
            // Concurrent push_back calls would race without the lock; the slow program run stays
            // outside it.
            const std::lock_guard<std::mutex> hold(failuresLock);
            failures.push_back(argument);
        }
    });
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector. Failures are listed in order of completion, not of value.
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << values.size()
                                  << " wanted values differ, the first: " << failures.front();
}

}   // namespace

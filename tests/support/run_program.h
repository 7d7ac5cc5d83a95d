#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    std::string output;   // everything the program wrote to standard output
    std::string errors;   // everything it wrote to standard error
    int exitStatus;   // exit status, or -1 if it did not exit normally
};

// Runs `program` (looked up in PATH if it has no slash) with `arguments`
// (argv[1] onwards) and no standard input, and captures both output streams.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments);

}   // namespace testsupport

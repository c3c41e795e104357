// Running a helper program from a test: an argument vector, never a shell.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// Runs argv[0] (found on PATH) with `argv`; its standard output is appended to *out (when
// set). Standard error stays the test's own unless `quietStderr`. The exit status; -1 when
// the program could not start or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, std::string* out, bool quietStderr = false);

}  // namespace testsupport

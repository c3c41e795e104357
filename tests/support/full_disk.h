// A folder that is full, for tests of what a failed write reports: a child process mounts a
// small filesystem of its own over the folder (a tmpfs in a mount namespace, which root
// or an unprivileged user namespace may make), and `fill` takes all of its room. Where the
// system allows neither, the child's file size limit is set to a few bytes instead, so
// every larger write fails the same way.
#pragma once
#include <functional>
#include <string>

namespace testsupport {

// Runs body(fill) in a child process with `dir` on such a filesystem and returns body's
// result as the child's exit code (-1 when the child did not exit normally). Files
// written before fill() is called are there to be kept; after it every write of more than
// a few bytes fails.
int RunOnFullDisk(const std::string& dir, const std::function<int(const std::function<void()>& fill)>& body);

}  // namespace testsupport

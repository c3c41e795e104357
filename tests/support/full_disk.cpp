/*
 * Runs a caller's body in a forked child where one folder can be made to run out of room, and
 * returns the child's exit code. The child first tries a 64k tmpfs in its own mount namespace and
 * otherwise relies on a file size limit; both end with the child. The body chooses the moment by
 * calling fill.
 */
#include "support/full_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

namespace {

bool WriteText(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return ok;
}

// A mount namespace of this (single-threaded) child, entered as root or through a user
// namespace in which this user is root.
bool OwnMountNamespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // The kernel refuses an unprivileged gid_map write until setgroups is denied.
  WriteText("/proc/self/setgroups", "deny");
  return WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

int RunOnFullDisk(const std::string& dir, const std::function<int(const std::function<void()>& fill)>& body) {
  // Text still buffered here would be copied by fork and written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Made private first, so that the tmpfs does not spread to the parent's mounts.
    bool mounted = OwnMountNamespace() && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
    std::fprintf(stderr, "full disk: %s\n", mounted ? "a full tmpfs" : "a file size limit");
    auto fill = [&] {
      if (mounted) {
        const std::string filler = dir + "/.filler";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        char block[4096] = {};
        while (fd >= 0 && write(fd, block, sizeof block) > 0) {}
        if (fd >= 0) close(fd);
      } else {
        // Otherwise the signal would kill the child before write could report an error.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4, 4};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
    };
    const int code = body(fill);
    std::fflush(nullptr);
    // Skips the exit handlers and static destructors inherited from the parent.
    _exit(code);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport

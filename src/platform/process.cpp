/*
 * Launches programs with posix_spawn and adjusts this process's own nice value. Opening a document
 * goes through the same spawn path, as a launch of xdg-open that is not waited for. Success means
 * the child started: its exit status is collected but discarded, so callers learn nothing about
 * how it ended.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace os {

std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> out;
  std::string token;
  bool inToken = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // An opening quote already counts as a token, so a "" b gives three arguments with an empty
      // one in the middle. A quote left open runs to the end of the text.
      inToken = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (inToken) out.push_back(token);
      token.clear();
      inToken = false;
    } else {
      token.push_back(c);
      inToken = true;
    }
  }
  if (inToken) out.push_back(token);
  return out;
}

bool SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, bool wait, void (*pump)()) {
  if (program.empty()) return false;
  std::vector<std::string> all;
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings inside all, so that vector must not change or go away
  // before the spawn call returns.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
#endif
  pid_t pid = 0;
  int rc = program.find('/') == std::string::npos
               ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
               : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  if (!wait) {
    // Reaped by nobody otherwise: a detached waiter keeps it from lingering as a zombie.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
  }
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // WNOHANG gives 0 while the child still runs, which keeps the loop polling. An error other
    // than EINTR, such as ECHILD when the child was already reaped elsewhere, ends the wait too,
    // otherwise the loop would never finish.
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool SetProgramPriority(int level) {
  int nice = 0;
  switch (level) {
    case 1: nice = -5; break;
    case 2: nice = -10; break;
    case 3: nice = -15; break;
    case -1: nice = 5; break;
    case -2: nice = 10; break;
    // Nice values run backwards: 19 is the weakest priority Linux offers, and negative ones
    // usually need extra rights.
    case -3: nice = 19; break;
    default: break;
  }
  return setpriority(PRIO_PROCESS, 0, nice) == 0;
}

bool OpenDocument(const std::string& target) {
  bool url = target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0;
  struct stat st;
  bool file = !url && !target.empty() && stat(target.c_str(), &st) == 0;
  if (!url && !file) return false;
  // "--" would not stop xdg-open's own option parsing, so a name starting with '-' is
  // passed as a path that cannot be read as an option.
  std::string arg = (!url && target[0] == '-') ? "./" + target : target;
  return SpawnProgram("xdg-open", {arg}, "", false);
}

}  // namespace os

/*
 * Runs an executable as a child process and gathers what it prints and how it ended. Run builds
 * the environment and arguments, spawns the child with both outputs on one pipe, then polls that
 * pipe until it closes, the deadline passes or the watch callback stops the run. The text gathered
 * so far decides when to send a signal or shorten the deadline. Once spawned, the child is waited
 * for before its temporary data folder is deleted.
 */
#include "e2e/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "support/test_support.h"

extern char** environ;

namespace e2e {

const char* GlimmerfoldExe() { return GLIMMERFOLD_EXE; }
const char* RunnerExe() { return VXRUNNER_EXE; }

RunResult Run(const RunOptions& options) {
  RunResult result;

  // The environment: ours, made headless, with the caller's changes on top.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = strchr(*e, '=');
    // Splits at the first equals sign, so a value may contain more of them. The map lets later
    // assignments replace an entry instead of adding a second one.
    if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  env["SDL_VIDEODRIVER"] = "offscreen";
  env["SDL_AUDIODRIVER"] = "dummy";
  // The tests read the runner's diagnostics as well as the game's lines.
  env["VX_DIAGNOSTICS"] = "1";
  // Dialogs must never wait for a person.
  env.erase("VX_DIALOG_ANSWER");
  testsupport::TempDir* ownHome = nullptr;
  if (options.dataHome.empty()) {
    ownHome = new testsupport::TempDir();
    env["XDG_DATA_HOME"] = ownHome->path();
  } else {
    env["XDG_DATA_HOME"] = options.dataHome;
  }
  // Applied last, so a caller can override even the headless settings above.
  for (const auto& kv : options.env) env[kv.first] = kv.second;
  std::vector<std::string> envText;
  for (const auto& kv : env) envText.push_back(kv.first + "=" + kv.second);
  std::vector<char*> envp;
  // These pointers refer into envText, which must not grow or change from here until the spawn.
  for (std::string& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argText = {options.exe};
  argText.insert(argText.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& s : argText) argv.push_back(s.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec keeps the pipe out of other children, whose copy of the write end would hold off
  // the end of output. The duplicates made for descriptors 1 and 2 do not inherit the flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    delete ownHome;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());

  pid_t pid = -1;
  int rc = posix_spawn(&pid, options.exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held its own write end, read could never report the end of output.
  close(pipeFds[1]);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    close(pipeFds[0]);
    result.output = std::string("posix_spawn failed: ") + strerror(rc);
    delete ownHome;
    return result;
  }
  result.started = true;

  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
  bool open = true;
  bool settled = false;
  bool signalled = false;
  char buf[65536];
  while (open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      // The child has not been waited for yet, so its pid cannot have been reused.
      kill(pid, SIGKILL);
      break;
    }
    if (options.watch && options.watch(result.output)) {
      kill(pid, SIGKILL);
      break;
    }
    if (!signalled && options.signalNumber != 0 && options.signalWhen && options.signalWhen()) {
      signalled = true;
      kill(pid, options.signalNumber);
    }
    pollfd pfd{pipeFds[0], POLLIN, 0};
    const bool asking = options.watch || (options.signalWhen && !signalled);
    // With a callback to ask, the wait is cut to 100 ms: 5000 ms left becomes 100. Without one,
    // poll sleeps until output or the deadline.
    const int64_t wait = asking ? std::min<int64_t>(left.count(), 100) : left.count();
    int n = poll(&pfd, 1, static_cast<int>(wait));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    ssize_t got = read(pipeFds[0], buf, sizeof buf);
    if (got > 0) {
      result.output.append(buf, static_cast<size_t>(got));
      // Searches all the output so far, so a marker split between two reads is still found.
      if (!signalled && options.signalNumber != 0 && !options.signalWhen && result.Contains(options.signalAfter)) {
        signalled = true;
        kill(pid, options.signalNumber);
      }
      if (!settled && !options.settleAfter.empty() && result.Contains(options.settleAfter)) {
        settled = true;
        // Can only bring the deadline forward. With a 60000 ms limit and settleMs of 500, a marker
        // at 2 s ends the run at 2.5 s, but one at 59.8 s still ends it at 60 s.
        deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(options.settleMs));
      }
    } else if (got == 0 || errno != EINTR) {
      open = false;  // every writer has gone: the process has ended or closed its outputs
    }
  }
  close(pipeFds[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exitCode at -1 and fills signal instead.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  delete ownHome;
  return result;
}

}  // namespace e2e

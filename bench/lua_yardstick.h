// The benchmarks' yardsticks: the same workload written in Lua, run by a Lua (or by LOVE)
// found on the PATH. The script reports through a file named among its arguments.
#pragma once
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os.h"

extern char** environ;

namespace bench {

// A program on the PATH, or "".
inline std::string FindOnPath(const char* program) {
  const std::string path = os::GetEnv("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string candidate = path.substr(start, end - start) + "/" + program;
    if (end > start && os::FileExists(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// Runs the argument vector `args` (no shell; args[0] is the program's path) and waits for
// it; the text of the report file `out` it wrote, or false when it could not run, failed
// or wrote none.
inline bool RunForReport(std::vector<std::string> args, const std::string& out, std::string* report) {
  os::RemoveFile(out);
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::vector<uint8_t> bytes;
  if (!os::ReadWholeFile(out, bytes, true, uint64_t(64) << 20)) return false;
  os::RemoveFile(out);
  report->assign(bytes.begin(), bytes.end());
  return true;
}

// Runs `lua` (with `flags`) on the script `text`, saved under the temporary folder as
// `name`.lua, with `which` and the report file as its arguments; the report's text, or
// false when the script could not run or failed.
inline bool RunLuaScript(const std::string& lua, const std::vector<std::string>& flags, const char* text,
                         const std::string& name, const char* which, std::string* report) {
  const std::string dir = os::TempDir();
  const std::string script = dir + "/" + name + ".lua", out = dir + "/" + name + ".txt";
  if (!os::WriteWholeFileAtomic(script, text, std::strlen(text))) return false;
  std::vector<std::string> args = {lua};
  args.insert(args.end(), flags.begin(), flags.end());
  args.insert(args.end(), {script, which, out});
  const bool ran = RunForReport(args, out, report);
  os::RemoveFile(script);
  return ran;
}

}  // namespace bench

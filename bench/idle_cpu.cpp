// CPU a paced room costs when it has nothing to do: the real runner (headless, the OpenGL
// device offscreen) runs a data file of one empty 60-frames-a-second room; after a second
// of start-up, the process's user + system CPU time over the next seconds of wall time
// gives the share of one core it burns. Run by hand:
//
//   bench_idle_cpu [runner=<this folder>/../vxrunner] [seconds=4] [extra runner arguments...]
//
// The yardstick is the wall time itself: a loop that waits well uses a few per cent of a
// core; one that spins uses 100 %.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datafile/chunk_room.h"
#include "datafile/writer.h"

namespace {

// utime + stime of a process in seconds, from /proc; negative when unreadable.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = argv[0];
  std::string dir = self.substr(0, self.rfind('/') + 1);
  std::string runner = argc > 1 ? argv[1] : dir + "../vxrunner";
  const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;

  datafile::DataFileWriter w;
  w.gen8().name = "Idle";
  datafile::RoomRecord room;
  room.name = "rm_idle";
  room.speed = 60;
  datafile::AddRoom(w, room);
  const std::vector<uint8_t> bytes = w.build();
  char tmpl[] = "/tmp/idle_cpu_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string game = std::string(tmpl) + "/idle.win";
  std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  std::vector<std::string> args = {runner, "-game", game};
  for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  if (pid < 0) return 1;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double cpu0 = CpuSeconds(pid);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu1 = CpuSeconds(pid);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::remove(game.c_str());
  rmdir(tmpl);
  if (cpu0 < 0 || cpu1 < 0) {
    std::fprintf(stderr, "the runner ended early\n");
    return 1;
  }
  std::printf("idle 60 fps room: %.3f s CPU in %.3f s wall = %.1f %% of a core\n", cpu1 - cpu0, wall,
              100.0 * (cpu1 - cpu0) / wall);
  return 0;
}

#include "platform/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/membarrier.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

// Under AddressSanitizer the heap is the sanitizer's own, which glibc's figures do not see.
#include "platform/sanitizer.h"
#if RUNNER_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace os {

namespace {

class RealClock : public Clock {
public:
  int64_t NowMicros() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
  }
  void SleepMicros(int64_t us) override {
    if (us <= 0) return;
    timespec ts{static_cast<time_t>(us / 1'000'000), static_cast<long>((us % 1'000'000) * 1000)};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {}
  }
};

void StandardErrorSink(const char* text) { std::fputs(text, stderr); }

// The OS layer's state. Initialised before any code runs (constinit), so a clock reading
// or a log line from another file's start-up finds it ready.
struct OsState {
  RealClock realClock;        // the monotonic clock
  // What GetClock() answers: the real clock, or a test's (SetClock). Main thread.
  Clock* clock = &realClock;
  // Where Log lines go: standard error until start-up plugs the debug console in. Any thread.
  std::atomic<LogSink> logSink{StandardErrorSink};
  std::atomic<LogSink> faultSink{StandardErrorSink};
  // Set by the first SIGINT or SIGTERM (InstallTerminationRequests); only ever set.
  volatile sig_atomic_t terminationRequested = 0;
};
constinit OsState g_Os;

}  // namespace

Clock& GetClock() { return *g_Os.clock; }
void SetClock(Clock* clock) { g_Os.clock = clock ? clock : &g_Os.realClock; }

int64_t WallClockSeconds() { return static_cast<int64_t>(time(nullptr)); }

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  if (DirExists(path)) return true;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty() || DirExists(partial)) continue;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return DirExists(path);
}

bool MakeDir(const std::string& path) { return !path.empty() && mkdir(path.c_str(), 0777) == 0; }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RemoveDir(const std::string& path) { return rmdir(path.c_str()) == 0; }

int FileAttributes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  int attributes = S_ISDIR(st.st_mode) ? 16 : 32;
  if (access(path.c_str(), W_OK) != 0) attributes |= 1;
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= 2;
  return attributes;
}

EntryType EntryTypeOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return EntryType::Missing;
  if (S_ISREG(st.st_mode)) return EntryType::File;
  if (S_ISDIR(st.st_mode)) return EntryType::Dir;
  return EntryType::Other;
}

bool OwnerCanWrite(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

namespace {

// Opens a regular file to read. O_NONBLOCK keeps the open of a FIFO from blocking until a
// writer comes; anything but a regular file (FIFOs, devices, sockets) is refused.
int OpenRegularForReading(const std::string& path, bool followFinalLink) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followFinalLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (!mode || mode[0] != 'r' || std::strchr(mode, '+')) return std::fopen(path.c_str(), mode);
  const int fd = OpenRegularForReading(path, true);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, bool followFinalLink, uint64_t maxBytes) {
  out.clear();
  int fd = OpenRegularForReading(path, followFinalLink);
  if (fd < 0) return false;
  struct stat st;
  // The size is judged before a byte is read or room is made for it: a huge (or sparse)
  // file costs nothing.
  if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    close(fd);
    return false;
  }
  out.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > maxBytes) {  // it grew while read
      close(fd);
      out.clear();
      return false;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  close(fd);
  return true;
}

namespace {

// The mappings a shrinking file could fault in. A slot is taken and given back with
// atomics only, so the fault handler reads them without a lock.
struct MappedRange {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
};
constexpr int kMappedRangeSlots = 64;
MappedRange g_mappedRanges[kMappedRangeSlots];
struct sigaction g_previousBusAction;
uintptr_t g_pageSize = 4096;

// A fault inside one of our mappings means its file shrank: the pages from the faulting
// one to the mapping's end become zeros (mmap is a plain system call, safe here) and the
// read goes on. Any other fault is handed to whoever handled SIGBUS before us.
extern "C" void OnBusFault(int sig, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (MappedRange& r : g_mappedRanges) {
    const uintptr_t begin = r.begin.load(std::memory_order_acquire);
    const uintptr_t end = r.end.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= end) continue;
    const uintptr_t page = at & ~(g_pageSize - 1);
    if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED)
      return;
    break;
  }
  if (g_previousBusAction.sa_flags & SA_SIGINFO) {
    g_previousBusAction.sa_sigaction(sig, info, context);
  } else if (g_previousBusAction.sa_handler != SIG_DFL && g_previousBusAction.sa_handler != SIG_IGN) {
    g_previousBusAction.sa_handler(sig);
  } else {
    signal(SIGBUS, SIG_DFL);  // the faulting read runs again and ends the process as usual
  }
}

// Installed at the first mapping, so it chains to the crash handler start-up installed.
void InstallBusGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) g_pageSize = static_cast<uintptr_t>(page);
    struct sigaction action {};
    action.sa_sigaction = OnBusFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGBUS, &action, &g_previousBusAction);
  });
}

MappedRange* TakeMappedRange(uintptr_t begin, uintptr_t end) {
  for (MappedRange& r : g_mappedRanges) {
    uintptr_t free = 0;
    if (!r.begin.compare_exchange_strong(free, UINTPTR_MAX, std::memory_order_acq_rel)) continue;
    r.end.store(end, std::memory_order_release);
    r.begin.store(begin, std::memory_order_release);
    return &r;
  }
  return nullptr;
}

void GiveBackMappedRange(uintptr_t begin) {
  for (MappedRange& r : g_mappedRanges) {
    if (r.begin.load(std::memory_order_acquire) != begin) continue;
    r.end.store(0, std::memory_order_release);
    r.begin.store(0, std::memory_order_release);
    return;
  }
}

// Reads `size` bytes from the start of an open file; false when it ends sooner or errs.
bool ReadOpenFile(int fd, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, out.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out.clear();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this == &other) return *this;
  Close();
  copy_ = std::move(other.copy_);
  mappedBytes_ = other.mappedBytes_;
  size_ = other.size_;
  data_ = mappedBytes_ ? other.data_ : copy_.data();
  other.data_ = nullptr;
  other.size_ = 0;
  other.mappedBytes_ = 0;
  other.copy_.clear();
  return *this;
}

bool MappedFile::Open(const std::string& path, bool followFinalLink, uint64_t maxBytes) {
  Close();
  int fd = OpenRegularForReading(path, followFinalLink);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes ||
      static_cast<uint64_t>(st.st_size) > SIZE_MAX / 2) {
    close(fd);
    return false;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  if (size == 0) {
    close(fd);
    return true;
  }
  InstallBusGuard();
  const size_t length = (size + g_pageSize - 1) & ~(static_cast<size_t>(g_pageSize) - 1);
  void* at = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  if (at != MAP_FAILED) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(at);
    if (TakeMappedRange(begin, begin + length)) {
      close(fd);
      data_ = static_cast<const uint8_t*>(at);
      size_ = size;
      mappedBytes_ = length;
      return true;
    }
    munmap(at, length);  // no slot to guard it with: read it instead
  }
  const bool ok = ReadOpenFile(fd, size, copy_);
  close(fd);
  if (!ok) return false;
  data_ = copy_.data();
  size_ = size;
  return true;
}

void MappedFile::ReleaseResidentPages() {
  if (mappedBytes_) madvise(const_cast<uint8_t*>(data_), mappedBytes_, MADV_DONTNEED);
}

void DiscardWholePages(void* data, size_t size) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  if (!data || to <= from) return;
  madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void MappedFile::Close() {
  if (mappedBytes_) {
    GiveBackMappedRange(reinterpret_cast<uintptr_t>(data_));
    munmap(const_cast<uint8_t*>(data_), mappedBytes_);
  }
  std::vector<uint8_t>().swap(copy_);
  data_ = nullptr;
  size_ = 0;
  mappedBytes_ = 0;
}

bool WriteWholeFileAtomic(const std::string& path, const void* data, size_t size) {
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  fchmod(fd, 0644);
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

namespace {

// Copies bytes [at, end) of `in` to the same place in `out`; false on a failed read or write.
bool CopyRange(int in, int out, off_t at, off_t end) {
  static thread_local uint8_t piece[65536];
  while (at < end) {
    const size_t want = size_t(std::min<off_t>(end - at, off_t(sizeof piece)));
    const ssize_t n = pread(in, piece, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;  // the source shrank: the rest reads as the hole ftruncate leaves
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = pwrite(out, piece + done, size_t(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    at += n;
  }
  return true;
}

// The data of `in` (size bytes) into `out`, hole by hole where the file system tells them
// apart; otherwise every byte.
bool CopyData(int in, int out, off_t size) {
  off_t at = 0;
  while (at < size) {
    const off_t data = lseek(in, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) return true;              // only a hole from here on
      return CopyRange(in, out, at, size);          // no hole support: copy it all
    }
    if (data >= size) return true;
    off_t hole = lseek(in, data, SEEK_HOLE);
    if (hole < 0 || hole > size) hole = size;
    if (!CopyRange(in, out, data, hole)) return false;
    at = hole;
  }
  return true;
}

}  // namespace

CopyResult CopyFileAtomic(const std::string& from, const std::string& to) {
  const int in = OpenRegularForReading(from, true);
  if (in < 0) return CopyResult::SourceUnreadable;
  struct stat st;
  if (fstat(in, &st) != 0 || st.st_size < 0) {
    close(in);
    return CopyResult::SourceUnreadable;
  }
  std::string tmp = to + ".tmp-XXXXXX";
  const int out = mkstemp(tmp.data());
  if (out < 0) {
    close(in);
    return CopyResult::DestinationFailed;
  }
  // The length first, then the data: what lies between the data is a hole in the copy too.
  bool ok = ftruncate(out, st.st_size) == 0 && CopyData(in, out, st.st_size);
  close(in);
  if (ok && fsync(out) != 0) ok = false;
  fchmod(out, 0644);
  if (close(out) != 0) ok = false;
  if (ok && rename(tmp.c_str(), to.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok ? CopyResult::Copied : CopyResult::DestinationFailed;
}

namespace {

// The components of a path, empty ones and "." dropped.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i && path.compare(i, j - i, ".") != 0) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// Writes all of it to fd; false on a failed or short write.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

size_t MaxPathLength() { return PATH_MAX; }

std::string CanonicalPath(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.size() >= PATH_MAX) return std::string();
  // A stack of components still to walk (the next one last) and a descriptor of the folder
  // reached so far: each step looks one name up in it, so the walk costs one lookup per
  // component however deep the path.
  std::vector<std::string> todo = Components(path);
  std::reverse(todo.begin(), todo.end());
  std::vector<std::string> done;
  int dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::string();
  bool missing = false;
  int links = 0;
  std::string result;
  auto reopen = [&] {
    std::string at;
    for (const std::string& c : done) at += "/" + c;
    close(dir);
    dir = open(at.empty() ? "/" : at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return dir >= 0;
  };
  while (!todo.empty()) {
    const std::string c = std::move(todo.back());
    todo.pop_back();
    if (c == "..") {
      if (!done.empty()) done.pop_back();
      if (!missing && !reopen()) return std::string();
      continue;
    }
    if (missing) {
      done.push_back(c);
      continue;
    }
    struct stat st;
    if (fstatat(dir, c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Nothing there (or nothing to look into): the rest is kept as written.
      missing = true;
      done.push_back(c);
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = readlinkat(dir, c.c_str(), target, sizeof target - 1);
      if (n <= 0 || ++links > 40) {
        close(dir);
        return std::string();
      }
      target[n] = 0;
      std::vector<std::string> more = Components(target);
      for (auto it = more.rbegin(); it != more.rend(); ++it) todo.push_back(*it);
      if (target[0] == '/') {
        done.clear();
        if (!reopen()) return std::string();
      }
      continue;
    }
    done.push_back(c);
    if (S_ISDIR(st.st_mode)) {
      const int next = openat(dir, c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      close(dir);
      dir = next;
      if (dir < 0) return std::string();
    } else {
      // A file: whatever follows cannot exist under it.
      missing = true;
    }
  }
  close(dir);
  for (const std::string& c : done) result += "/" + c;
  if (result.empty()) result = "/";
  return result.size() >= PATH_MAX ? std::string() : result;
}

bool WriteWholeFileNoFollow(const std::string& path, const void* data, size_t size) {
  if (path.size() < 2 || path[0] != '/' || path.back() == '/' || path.size() >= PATH_MAX) return false;
  std::vector<std::string> parts = Components(path);
  if (parts.empty()) return false;
  const std::string name = parts.back();
  parts.pop_back();
  int dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& c : parts) {
    if (dir < 0 || c == "..") break;
    int next = openat(dir, c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && mkdirat(dir, c.c_str(), 0755) == 0)
      next = openat(dir, c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(dir);
    dir = next;
  }
  if (dir < 0 || name == "." || name == "..") {
    if (dir >= 0) close(dir);
    return false;
  }
  // The temporary file beside the target, under a name no one else can have taken.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(std::rand() ^ (getpid() << 8) ^ attempt));
    tmp = "." + name.substr(0, 200) + suffix;
    fd = openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    close(dir);
    return false;
  }
  bool ok = WriteAll(fd, data, size);
  if (ok && fsync(fd) != 0) ok = false;
  fchmod(fd, 0644);
  if (close(fd) != 0) ok = false;
  if (ok && renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) ok = false;
  if (!ok) unlinkat(dir, tmp.c_str(), 0);
  close(dir);
  return ok;
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

std::string CurrentDir() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool SetCurrentDir(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd = CurrentDir();
  if (path.empty()) return cwd;
  return cwd == "/" ? "/" + path : cwd + "/" + path;
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetEnv(const std::string& name) {
  const char* v = getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

bool HasEnv(const std::string& name) { return getenv(name.c_str()) != nullptr; }

namespace {
// The running program's file; "" when the system does not say.
std::string SelfPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = 0;
  return buf;
}
}  // namespace

std::string ExecutablePath() {
  std::string self = SelfPath();
  return self.empty() ? CurrentDir() : self;
}

std::string ExecutableDir() {
  std::string self = SelfPath();
  return self.empty() ? CurrentDir() : DirName(self);
}

std::string TempDir() {
  std::string t = GetEnv("TMPDIR");
  return t.empty() ? std::string("/tmp") : t;
}

bool IsHeadless() {
  std::string drv = GetEnv("SDL_VIDEODRIVER");
  if (drv == "offscreen" || drv == "dummy") return true;
  return !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY");
}

void SetLogSink(LogSink sink) { g_Os.logSink.store(sink ? sink : StandardErrorSink); }

void SetFaultLogSink(LogSink sink) { g_Os.faultSink.store(sink ? sink : StandardErrorSink); }

namespace {

void LogTo(LogSink sink, const char* fmt, va_list args) {
  char small[512];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, fmt, args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    sink(small);
    return;
  }
  std::string line(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(line.data(), line.size(), fmt, again);
  va_end(again);
  line.resize(static_cast<size_t>(n));
  sink(line.c_str());
}

}  // namespace

void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  LogTo(g_Os.logSink.load(), fmt, args);
  va_end(args);
}

void LogFault(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  LogTo(g_Os.faultSink.load(), fmt, args);
  va_end(args);
}

uint64_t CurrentThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

void SetCurrentThreadName(const std::string& name) {
  // The kernel keeps 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

void SetCurrentThreadPriority(int priority) {
  // Raising priority needs privileges a game should not ask for; lowering is allowed.
  int nice = priority == 0 ? 5 : priority == 2 ? -5 : 0;
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}

bool ProcessBarrierReady() {
  static const bool ready = [] {
    const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  }();
  return ready;
}

void ProcessBarrier() {
  // Registered (ProcessBarrierReady), the command cannot fail; a failure would leave the
  // caller's ordering unproven, so it ends the process rather than go on.
  if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) std::abort();
}

uint64_t HeapInUse() {
#if RUNNER_ADDRESS_SANITIZER
  return static_cast<uint64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
#endif
}

bool ReturnFreeHeapToSystem() {
#if RUNNER_ADDRESS_SANITIZER
  return false;  // the sanitizer's allocator keeps its own pools
#else
  return malloc_trim(0) != 0;
#endif
}

bool ReturnFreeHeapWhenGrown(uint64_t bytes) {
#if RUNNER_ADDRESS_SANITIZER
  (void)bytes;
  return false;
#else
  // The least free space seen since the last hand-back: growth above it is memory freed
  // since, still resident (space already handed back stays free, so the total alone
  // cannot tell).
  static uint64_t leastFree = UINT64_MAX;
  const uint64_t free = static_cast<uint64_t>(mallinfo2().fordblks);
  leastFree = std::min(leastFree, free);
  if (free - leastFree < bytes) return false;
  malloc_trim(0);
  leastFree = static_cast<uint64_t>(mallinfo2().fordblks);
  return true;
#endif
}

namespace {
void SetTerminationHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// One request is taken cleanly; the handler then steps aside, so a second signal ends a
// run that stopped answering the way it would have without us (sigaction is safe here).
extern "C" void OnTerminationSignal(int) {
  g_Os.terminationRequested = 1;
  SetTerminationHandler(SIG_DFL);
}
}  // namespace

void InstallTerminationRequests() { SetTerminationHandler(OnTerminationSignal); }

bool TerminationRequested() { return g_Os.terminationRequested != 0; }

void TuneHeap() {
  // Blocks up to 32 MB (the allocator's largest threshold) come from the heap, and up to
  // 256 MB of free space may stay at its top; fixing the thresholds also stops the
  // allocator from moving them on its own.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace os

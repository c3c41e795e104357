// The operating-system layer: clock and sleeps (replaceable by a test clock), files
// and folders, environment, executable and temp folders, thread naming and priority.
// Nothing outside src/platform calls POSIX directly.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace os {

// ---- time -------------------------------------------------------------------------
// A clock the frame loop and timers read. The real one is monotonic; a test installs
// a virtual one whose sleeps advance time instantly.
class Clock {
public:
  virtual ~Clock() = default;
  virtual int64_t NowMicros() = 0;        // monotonic microseconds since an arbitrary start
  virtual void SleepMicros(int64_t us) = 0;
};

Clock& GetClock();                        // the installed clock (the real one by default)
void SetClock(Clock* clock);              // nullptr restores the real clock
inline int64_t NowMicros() { return GetClock().NowMicros(); }
inline void SleepMillis(int64_t ms) { GetClock().SleepMicros(ms * 1000); }

// A clock that only moves when told to or when slept on: deterministic frame tests.
class VirtualClock : public Clock {
public:
  int64_t NowMicros() override { return now_; }
  void SleepMicros(int64_t us) override { if (us > 0) now_ += us; }
  void Advance(int64_t us) { now_ += us; }
private:
  int64_t now_ = 1'000'000;
};

int64_t WallClockSeconds();               // seconds since the Unix epoch (real time)

// ---- files and folders ---------------------------------------------------------------
bool FileExists(const std::string& path);     // a regular file
bool DirExists(const std::string& path);
bool MakeDirs(const std::string& path);       // like mkdir -p; true when it exists after
bool MakeDir(const std::string& path);        // one folder; false when it was not made
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
// Only a regular file is read (a FIFO or device is refused without waiting on it); with
// followFinalLink false a link in the last component is refused too. A file larger than
// maxBytes is refused before anything is read (and so is one that grows past it).
// Every caller names the largest file it takes: a huge (or sparse) file must never become
// an allocation the machine cannot give.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, bool followFinalLink,
                   uint64_t maxBytes);
// A regular file mapped read-only: only the pages touched take memory, and they are the
// page cache's, given back under pressure. Opened with the same checks as ReadWholeFile
// (size judged before anything is mapped). Should the file shrink while mapped, a read of
// a page past its new end sees zeros instead of raising SIGBUS. Where the system cannot
// map it, the file is read into memory instead; readers see no difference.
class MappedFile {
public:
  MappedFile() = default;
  ~MappedFile() { Close(); }
  MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool Open(const std::string& path, bool followFinalLink = true, uint64_t maxBytes = UINT64_MAX);
  void Close();
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool mapped() const { return mappedBytes_ != 0; }  // false: a copy on the heap (or empty)
  // Lets go of the pages read so far: they stay in the page cache and come back on the next
  // read. (A fault maps the whole cached block around it, up to megabytes, so a pass over
  // a file's headers can leave most of it resident.) Nothing for a heap copy.
  void ReleaseResidentPages();

private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mappedBytes_ = 0;  // the mapping's length, whole pages
  std::vector<uint8_t> copy_;
};
// Gives the memory of the whole pages inside [data, data + size) back to the system; they
// read as zeros from then on. For writable memory of the caller's own (a heap block it
// holds, an anonymous mapping) whose contents it no longer needs; a part of a page at
// either end is kept as it is. Nothing where the system cannot do it.
void DiscardWholePages(void* data, size_t size);
// Writes through a temporary file beside the target and renames it into place, so a
// crash never leaves a truncated file.
bool WriteWholeFileAtomic(const std::string& path, const void* data, size_t size);
// The same for an absolute path that names no link (a CanonicalPath): its folders are
// opened one by one from the root without following any link, and made when missing, so
// a link planted on the way since the path was checked is refused, never followed.
bool WriteWholeFileNoFollow(const std::string& path, const void* data, size_t size);
// Copies the regular file `from` to `to` in pieces, never holding it whole: through a
// temporary file beside `to` renamed into place, so `to` is the old file or the whole copy,
// never part of one (a full disk leaves the old file as it was). The bytes the source had
// when it was opened are copied; its holes stay holes, so a sparse file takes no more room
// as a copy.
enum class CopyResult { Copied, SourceUnreadable, DestinationFailed };
CopyResult CopyFileAtomic(const std::string& from, const std::string& to);
std::vector<std::string> ListDir(const std::string& path);  // names, without "." and ".."
bool RemoveDir(const std::string& path);      // an empty folder
// Windows-style attribute bits of a file or folder: 1 read-only (not writable by us),
// 2 hidden (name starts with '.'), 16 folder, 32 archive (every regular file); -1 missing.
int FileAttributes(const std::string& path);
std::string CurrentDir();
bool SetCurrentDir(const std::string& path);
std::string AbsolutePath(const std::string& path);   // lexical, against the current folder
std::string RealPath(const std::string& path);       // links resolved; "" when it does not exist
// An absolute path with every link of its existing part resolved, in one walk from the
// root; the part that does not exist is kept as written. "" for a relative path, one of
// MaxPathLength() bytes or more, or a loop of links.
std::string CanonicalPath(const std::string& path);
size_t MaxPathLength();                              // the longest path the system takes, terminator included
std::string DirName(const std::string& path);        // folder part, without the trailing '/'
std::string BaseName(const std::string& path);
// What a path names, without following a final symbolic link (a link is Other).
enum class EntryType { Missing, File, Dir, Other };
EntryType EntryTypeOf(const std::string& path);
// The owner's write permission bit of the entry itself (a final link not followed).
bool OwnerCanWrite(const std::string& path);
// fopen: the stream for libraries that read through stdio; null when it did not open. A
// stream to read ("r", "rb") opens regular files only, without waiting on a FIFO.
std::FILE* OpenFile(const std::string& path, const char* mode);

// ---- process ------------------------------------------------------------------------
std::string GetEnv(const std::string& name);         // "" when unset
bool HasEnv(const std::string& name);
std::string ExecutablePath();  // the running program's file; the current folder when unknown
std::string ExecutableDir();
std::string TempDir();
bool IsHeadless();        // no display to show windows or dialogs on

// ---- diagnostics ----------------------------------------------------------------------
// Where the platform layers write their diagnostics (which device or driver started, why
// another was passed over) and their faults (no window driver, no dialog program): a
// player's terminal shows the faults, the diagnostics only when asked for. Both go to
// standard error until start-up plugs in the engine's consoles.
typedef void (*LogSink)(const char* text);
void SetLogSink(LogSink sink);            // nullptr restores standard error
void SetFaultLogSink(LogSink sink);       // nullptr restores standard error
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void LogFault(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- threads --------------------------------------------------------------------------
uint64_t CurrentThreadId();
void SetCurrentThreadName(const std::string& name);
// 0 below normal, 1 normal, 2 time-critical: a hint; ignored where not permitted.
void SetCurrentThreadPriority(int priority);
// A full memory barrier run on every thread of the process at once: a lock's hot side may
// then order its own accesses with a compiler barrier alone, and the rare side pays for
// both. ProcessBarrierReady registers the process for it (once; any thread) and is false
// where the system has none, when ProcessBarrier must not be relied on.
bool ProcessBarrierReady();
void ProcessBarrier();

// Keeps large freed blocks in the process heap instead of handing them back to the
// system and asking again: a frame that grows and frees megabytes of vertices would
// otherwise pay a brk / mmap round trip (and the page faults after it) every frame.
// Called once at start-up, before the first large allocation.
void TuneHeap();
// Bytes of the process heap in use by allocated blocks (the allocator's own count).
uint64_t HeapInUse();
// Hands the heap's free pages back to the system (the heap keeps its free blocks, see
// TuneHeap): for after a large release, such as texture pages a game flushed. True when
// memory went back.
bool ReturnFreeHeapToSystem();
// The same when the heap's free space has grown by `bytes` or more since the least it has
// been since the last hand-back: blocks a driver freed after its own work (a shader
// compiled, a picture decoded) then go back too, not only flushed pages. Cheap enough to
// ask now and then (main thread); true when it handed memory back (or tried to).
bool ReturnFreeHeapWhenGrown(uint64_t bytes);

// ---- termination requests ---------------------------------------------------------------
// SIGINT and SIGTERM become a request the run loop takes like a window close, whenever
// they arrive (before the window exists too). A second signal of either kind ends the
// process at once, for a run that no longer answers. Installed once, at the very start.
void InstallTerminationRequests();
bool TerminationRequested();

}  // namespace os

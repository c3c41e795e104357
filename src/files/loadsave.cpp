#include "files/loadsave.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "files/files_memory.h"
#include "platform/os.h"

namespace {

struct AllowEntry {
  std::string path;  // normalised, no trailing '/'
  bool prefix;
};

struct FileLayerState {
  std::string bundleDir;        // "<folder>/" of the game data file, or ""
  std::string workingDir;       // same folder, `working_directory`
  std::string gameName;
  std::string saveDirOverride;  // tests and tools
  std::string saveDir;
  bool saveDirKnown = false;
  std::string parentSaveDir;
  bool sandboxOff = false;
  std::vector<AllowEntry> lists[2];  // newest last; matching walks from the back
};

FileLayerState g_files;

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string WithoutSlash(const std::string& dir) {
  if (dir.size() > 1 && dir.back() == '/') return dir.substr(0, dir.size() - 1);
  return dir;
}

// Absolute path with '\' taken as '/', "." and ".." folded lexically, no trailing '/'.
std::string Normalize(const char* name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  s = os::AbsolutePath(s);
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    std::string part = s.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Whole-component containment: "/x/ws/1" holds "/x/ws/1/a" but not "/x/ws/12/a".
bool Under(const std::string& path, const std::string& dir) {
  if (dir.empty()) return false;
  if (dir == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, dir.size(), dir) == 0 &&
         (path.size() == dir.size() || path[dir.size()] == '/');
}

// The part of path after dir and its separator ("" when path is dir).
std::string Rest(const std::string& path, const std::string& dir) {
  if (dir == "/") return path.substr(1);
  return path.size() > dir.size() ? path.substr(dir.size() + 1) : std::string();
}

std::string Join(const std::string& dir, const std::string& rest) {
  if (rest.empty()) return dir;
  return dir == "/" ? "/" + rest : dir + "/" + rest;
}

// The path with the symbolic links of its existing part resolved; the part that does
// not exist yet is kept as written (it holds no ".."). One walk from the root, however
// deep the path; "" for a path too long for the system or a loop of links.
std::string Canonical(const std::string& path) { return os::CanonicalPath(path); }

// Where path really leads: every link resolved, the last component's too (opening the
// path follows it). A path that does not exist yet keeps its missing part as written
// after its existing folders are resolved; a link that leads nowhere gives "" (opening it
// would create or read whatever it is pointed at later).
std::string Resolved(const std::string& path) {
  if (os::EntryTypeOf(path) == os::EntryType::Missing) return Canonical(path);
  return os::RealPath(path);
}

// A path mapped into base really lies inside it, links resolved to the end. base itself
// is never a file of the layer.
bool Contained(const std::string& path, const std::string& base, std::string* resolved = nullptr) {
  if (!Under(path, base) || path == base) return false;
  const std::string real = Resolved(path), root = Canonical(base);
  if (real.empty() || real == root || !Under(real, root)) return false;
  if (resolved) *resolved = real;
  return true;
}

// A name the system could not take whole: refused like any name the layer does not allow.
bool TooLong(const std::string& full) {
  if (full.size() < os::MaxPathLength()) return false;
  DebugConsole->Output("Error! file name too long (%zu bytes), not allowing file operation.\n", full.size());
  return true;
}

// The path the layer hands out: a link in the last component is replaced by what it was
// checked to lead to, so the file is opened without following a link (one planted after
// the check is refused, not followed).
std::string Final(const std::string& path) {
  if (os::EntryTypeOf(path) != os::EntryType::Other) return path;
  std::string real = os::RealPath(path);
  return real.empty() ? path : real;
}

// The save area's folder name: the game's name as it is, except what would make it more
// or less than one folder of the data home (separators, ':', control characters, and
// blanks or dots at either end).
std::string SafeComponent(const std::string& name) {
  std::string s;
  for (unsigned char c : name) s.push_back((c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') ? '_' : char(c));
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  size_t lead = 0;
  while (lead < s.size() && (s[lead] == ' ' || s[lead] == '.')) ++lead;
  s = s.substr(lead);
  return s.empty() ? std::string("_") : s;
}

const std::string& SaveDir() {
  if (g_files.saveDirKnown) return g_files.saveDir;
  if (!g_files.saveDirOverride.empty()) {
    g_files.saveDir = WithSlash(Normalize(g_files.saveDirOverride.c_str()));
  } else {
    if (g_files.gameName.empty()) return g_files.saveDir;  // "" until the name is known
    std::string base = os::GetEnv("XDG_DATA_HOME");
    if (base.empty() || base[0] != '/') {
      std::string home = os::GetEnv("HOME");
      base = home.empty() || home[0] != '/' ? std::string() : home + "/.local/share";
    }
    if (base.empty()) {
      g_files.saveDirKnown = true;
      return g_files.saveDir;
    }
    g_files.saveDir = WithSlash(Normalize(base.c_str())) + SafeComponent(g_files.gameName) + "/";
  }
  g_files.saveDirKnown = true;
  DebugConsole->Output("SavePrePend = %s\n", g_files.saveDir.c_str());
  return g_files.saveDir;
}

bool MatchEntry(const AllowEntry& e, const std::string& full) {
  if (!e.prefix) return e.path == full;
  if (!Under(full, e.path) || full == e.path) return false;
  const std::string real = Resolved(full), root = Canonical(e.path);
  return !real.empty() && real != root && Under(real, root);
}

bool MatchList(AllowListKind list, const std::string& full, bool prefixOnly) {
  const auto& entries = g_files.lists[list == ALLOW_SAVE ? 1 : 0];
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (prefixOnly && !it->prefix) continue;
    if (MatchEntry(*it, full)) return true;
  }
  return false;
}

int CopyOut(char* out, int outSize, const std::string& path, int result) {
  if (!out || outSize <= 0) return result;
  if (path.size() + 1 > size_t(outSize)) {
    out[0] = 0;  // a path that does not fit is no path
  } else {
    memcpy(out, path.c_str(), path.size() + 1);
  }
  return result;
}

char* ToBlock(const std::vector<uint8_t>& bytes, int* sizeOut) {
  char* block = static_cast<char*>(Files_Alloc(bytes.size() + 1, false));
  if (!bytes.empty()) memcpy(block, bytes.data(), bytes.size());
  block[bytes.size()] = 0;
  if (sizeOut) *sizeOut = static_cast<int>(bytes.size());
  return block;
}

bool ReadResolved(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes = size_t(INT_MAX)) {
  out.clear();
  if (path.empty()) return false;
  // Paths of the layer end in no link (Final): one there now was planted after the check.
  // Sizes are int32 everywhere above this layer; a larger file is refused unread.
  return os::ReadWholeFile(path, out, false, std::min(maxBytes, size_t(INT_MAX)));
}

}  // namespace

// ---- folders ---------------------------------------------------------------------------

void LoadSave_SetGameDataPath(const std::string& dataFilePath) {
  std::string p = dataFilePath;
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) slash = p.find_last_of('\\');
  g_files.workingDir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  std::string folder = g_files.workingDir.empty() ? os::CurrentDir() : g_files.workingDir;
  g_files.bundleDir = WithSlash(Normalize(folder.c_str()));
}

void LoadSave_SetGameName(const std::string& name) {
  g_files.gameName = name;
  g_files.saveDirKnown = false;
  g_files.saveDir.clear();
}

void LoadSave_SetSaveDirectory(const std::string& dir) {
  g_files.saveDirOverride = dir;
  g_files.saveDirKnown = false;
  g_files.saveDir.clear();
}

void LoadSave_SetParentSaveDirectory(const std::string& dir) {
  g_files.parentSaveDir = dir.empty() ? std::string() : WithSlash(Normalize(dir.c_str()));
}

void LoadSave_SetSandboxDisabled(bool off) { g_files.sandboxOff = off; }
bool LoadSave_SandboxDisabled() { return g_files.sandboxOff; }

const std::string& LoadSave_GetSaveDirectory() { return SaveDir(); }
const std::string& LoadSave_GetWorkingDirectory() { return g_files.workingDir; }

void LoadSave_Reset() { g_files = FileLayerState(); }

// ---- name resolution -------------------------------------------------------------------

int LoadSave_GetBundlePath(std::string& out, const char* name) {
  out.clear();
  if (!name) return -1;
  std::string full = Normalize(name);
  if (TooLong(full)) return 0;
  std::string cwd = WithoutSlash(os::CurrentDir());
  std::string base = WithoutSlash(g_files.bundleDir);
  std::string wd = g_files.workingDir.empty() ? std::string() : Normalize(g_files.workingDir.c_str());
  std::string mapped;
  // A relative name is the game folder's, wherever the run was started from: taken against
  // the current folder, one started below the game folder would read that folder's files.
  const bool relative = name[0] != '/' && name[0] != '\\';
  if (!base.empty() && relative) {
    mapped = Normalize((base + "/" + name).c_str());
    if (Contained(mapped, base)) out = Final(mapped);
    else if (g_files.sandboxOff || MatchList(ALLOW_BUNDLE, mapped, false)) out = Final(mapped);
    return 0;
  }
  if (!base.empty() && Under(full, cwd)) {
    mapped = Under(full, base) ? full : Join(base, Rest(full, cwd));
  } else if (!base.empty() && !wd.empty() && Under(full, wd)) {
    mapped = Join(base, Rest(full, wd));
  } else {
    if (g_files.sandboxOff || MatchList(ALLOW_BUNDLE, full, false)) out = Final(full);
    return 0;
  }
  if (Contained(mapped, base)) out = Final(mapped);
  return 0;
}

namespace {

// The save-area path of a name, and in *resolved where it was checked to lead (every link
// resolved): that is the path to write, so nothing planted later can redirect the write.
int SavePathChecked(std::string& out, const char* name, std::string* resolved) {
  out.clear();
  if (resolved) resolved->clear();
  if (!name) return -1;
  std::string full = Normalize(name);
  if (TooLong(full)) return 0;
  bool allowed = MatchList(ALLOW_SAVE, full, false);
  std::string base = WithoutSlash(SaveDir());
  std::string cwd = WithoutSlash(os::CurrentDir());
  std::string wd = g_files.workingDir.empty() ? std::string() : Normalize(g_files.workingDir.c_str());
  std::string parent = WithoutSlash(g_files.parentSaveDir);
  std::string mapped, root;
  // A name already inside the save area is tested first: with the current folder above
  // the save area (a home folder) it would otherwise be re-rooted a second time.
  if (!base.empty() && Under(full, base)) {
    mapped = full;
    root = base;
  } else if (!base.empty() && Under(full, cwd)) {
    mapped = Join(base, Rest(full, cwd));
    root = base;
  } else if (!base.empty() && !wd.empty() && Under(full, wd)) {
    mapped = Join(base, Rest(full, wd));
    root = base;
  } else if (!parent.empty() && Under(full, parent)) {
    if (allowed)
      DebugConsole->Output("Warning! Save location - redirected to  parent app working dir: '%s'\n", SaveDir().c_str());
    if (Contained(full, parent, resolved)) out = Final(full);
    return 0;
  } else {
    if (g_files.sandboxOff || allowed) {
      out = Final(full);
      if (resolved) {
        // A last link that leads nowhere is replaced, as a rename over it would.
        *resolved = Resolved(full);
        if (resolved->empty()) *resolved = Join(Canonical(os::DirName(full)), os::BaseName(full));
      }
    } else {
      DebugConsole->Output("Error! not allowing file operation with filename '%s'.\n", full.c_str());
    }
    return 0;
  }
  if (allowed) DebugConsole->Output("Warning! Save location - redirected to: '%s'\n", mapped.c_str());
  if (Contained(mapped, root, resolved)) {
    out = Final(mapped);
  } else {
    DebugConsole->Output("Error! not allowing file operation with filename '%s'.\n", full.c_str());
  }
  return 0;
}

}  // namespace

int LoadSave_GetSavePath(std::string& out, const char* name) { return SavePathChecked(out, name, nullptr); }

int LoadSave_GetBundlePath(char* out, int outSize, const char* name) {
  std::string path;
  int r = LoadSave_GetBundlePath(path, name);
  return CopyOut(out, outSize, path, r);
}

int LoadSave_GetSavePath(char* out, int outSize, const char* name) {
  std::string path;
  int r = LoadSave_GetSavePath(path, name);
  return CopyOut(out, outSize, path, r);
}

// ---- allow-lists ------------------------------------------------------------------------

void AllowList_AddPath(AllowListKind list, const char* path, int isPrefix) {
  if (!path || !*path) return;
  g_files.lists[list == ALLOW_SAVE ? 1 : 0].push_back({Normalize(path), isPrefix != 0});
}

bool AllowList_MatchPrefix(AllowListKind list, const char* path) {
  return path && MatchList(list, Normalize(path), true);
}

std::string LoadSave_GetReadPath(const char* name) {
  std::string path;
  if (LoadSave_SaveFileExists(name))
    LoadSave_GetSavePath(path, name);
  else if (LoadSave_BundleFileExists(name))
    LoadSave_GetBundlePath(path, name);
  return path;
}

bool AllowList_Covers(AllowListKind list, const char* path) {
  if (!path || !*path) return false;
  const std::string full = Normalize(path);
  for (const AllowEntry& e : g_files.lists[list == ALLOW_SAVE ? 1 : 0])
    if (e.prefix && Under(full, e.path)) return true;
  return false;
}

bool AllowList_AddSaveSubfolder(const char* path) {
  if (!path || !*path) return false;
  std::string full = Normalize(path);
  std::string base = WithoutSlash(SaveDir());
  if (base.empty() || !Under(Canonical(full), Canonical(base))) return false;
  g_files.lists[1].push_back({full, true});
  return true;
}

// ---- whole files -----------------------------------------------------------------------

bool LoadSave_CanRead(const char* path) { return path && *path && os::FileExists(path); }

bool LoadSave_BundleFileExists(const char* name) {
  std::string p;
  LoadSave_GetBundlePath(p, name);
  return LoadSave_CanRead(p.c_str());
}

bool LoadSave_BundleFileExists(const std::string& name) { return LoadSave_BundleFileExists(name.c_str()); }

bool LoadSave_SaveFileExists(const char* name) {
  std::string p;
  LoadSave_GetSavePath(p, name);
  return LoadSave_CanRead(p.c_str());
}

bool LoadSave_ReadBundleFile(const char* name, std::vector<uint8_t>& out) {
  std::string p;
  LoadSave_GetBundlePath(p, name);
  return ReadResolved(p, out);
}

bool LoadSave_MapBundleFile(const char* name, os::MappedFile& out) {
  out.Close();
  std::string p;
  LoadSave_GetBundlePath(p, name);
  return !p.empty() && out.Open(p, false, size_t(INT_MAX));
}

bool LoadSave_ReadSaveFile(const char* name, std::vector<uint8_t>& out) {
  std::string p;
  LoadSave_GetSavePath(p, name);
  return ReadResolved(p, out);
}

bool LoadSave_ReadFileAnywhere(const char* name, std::vector<uint8_t>& out) {
  if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, out);
  return LoadSave_ReadBundleFile(name, out);
}

bool LoadSave_ReadFileAnywhere(const char* name, std::vector<uint8_t>& out, size_t maxBytes) {
  std::string p;
  if (LoadSave_SaveFileExists(name)) LoadSave_GetSavePath(p, name);
  else LoadSave_GetBundlePath(p, name);
  return ReadResolved(p, out, maxBytes);
}

char* LoadSave_ReadBundleFile(const char* name, int* sizeOut) {
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadBundleFile(name, bytes)) return nullptr;
  return ToBlock(bytes, sizeOut);
}

char* LoadSave_ReadSaveFile(const char* name, int* sizeOut) {
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadSaveFile(name, bytes)) return nullptr;
  return ToBlock(bytes, sizeOut);
}

bool LoadSave_WriteFile(const char* name, const void* data, int size) {
  if (size < 0 || (size > 0 && !data)) return false;
  std::string p, real;
  SavePathChecked(p, name, &real);
  if (p.empty() || real.empty()) return false;
  // Written where the check found the name to lead, its folders opened (and made) without
  // following a link: one planted since the check is refused, not followed.
  return os::WriteWholeFileNoFollow(real, data ? data : "", size_t(size));
}

bool LoadSave_DeleteFile(const char* name) {
  std::string p;
  LoadSave_GetSavePath(p, name);
  return !p.empty() && os::FileExists(p) && os::RemoveFile(p);
}

bool Directory_Create(const char* path) {
  if (!path || !*path) return false;
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.size() <= 2 || os::DirExists(p)) return true;
  return os::MakeDirs(p);
}

bool Directory_CreateForFile(const char* path) {
  if (!path) return false;
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return true;
  return Directory_Create(p.substr(0, slash).c_str());
}

#include "files/zip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"
#include "files/json.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "platform/zip_library.h"

namespace {

// The entry name as a relative path of plain components, or "" when it could leave the
// destination. Both separators count, as archives made on Windows use '\'.
std::string SafeEntryName(const char* name) {
  if (!name || !*name) return std::string();
  std::string in(name);
  for (char& c : in)
    if (c == '\\') c = '/';
  if (in[0] == '/' || (in.size() >= 2 && in[1] == ':')) return std::string();
  std::string out;
  size_t start = 0;
  while (start <= in.size()) {
    size_t end = in.find('/', start);
    if (end == std::string::npos) end = in.size();
    std::string part = in.substr(start, end - start);
    if (part == "..") return std::string();
    if (!part.empty() && part != ".") {
      if (!out.empty()) out.push_back('/');
      out += part;
    }
    start = end + 1;
  }
  return out;
}

bool Inside(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// Creates the folders of `rel` under `dest` one level at a time, checking each one that
// exists (a link among them could lead out) before anything is made inside it.
bool MakeFoldersInside(const std::string& dest, const std::string& rel) {
  if (!Directory_Create(dest.c_str())) return false;
  std::string root = os::RealPath(dest);
  if (root.empty()) return false;
  std::string cur = dest;
  size_t start = 0;
  for (;;) {
    size_t slash = rel.find('/', start);
    if (slash == std::string::npos) break;
    cur += "/" + rel.substr(start, slash - start);
    if (!os::DirExists(cur) && !os::MakeDirs(cur)) return false;
    std::string real = os::RealPath(cur);
    if (real.empty() || !Inside(real, root)) return false;
    start = slash + 1;
  }
  // The file itself must not be a link to elsewhere: it is replaced, never written through.
  std::string realFile = os::RealPath(dest + "/" + rel);
  return realFile.empty() || Inside(realFile, root);
}

}  // namespace

int Zip_ExtractAll(const char* zipPath, const char* destination) {
  std::string why;
  const ziplib::Api* zip = ziplib::Load(&why);
  if (!zip) {
    WarningConsole->Output("Unable to open %s for decompression: the zip library could not be loaded (%s)\n",
                         zipPath ? zipPath : "", why.c_str());
    return 0;
  }
  int error = 0;
  zip_t* archive = zipPath && *zipPath ? zip->open(zipPath, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    DebugConsole->Output("Unable to open %s for decompression\n", zipPath ? zipPath : "");
    return 0;
  }
  std::string dest = destination ? destination : "";
  while (dest.size() > 1 && dest.back() == '/') dest.pop_back();
  zip_int64_t count = zip->get_num_entries(archive, 0);
  if (count < 0) count = 0;
  if (count > kZipMaxEntries) {
    DebugConsole->Output("UNZIP: %s has %lld entries, more than the limit of %lld\n", zipPath,
                         static_cast<long long>(count), kZipMaxEntries);
    zip->discard(archive);
    return 0;
  }
  long long written = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip->stat_index(archive, zip_uint64_t(i), 0, &st) != 0) continue;
    // An entry of size 0 makes nothing: folders come into being with the files inside
    // them, and an empty file is left out as a folder is.
    const char* name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
    const size_t nameLength = strlen(name);
    if (nameLength > 0 && (name[nameLength - 1] == '/' || name[nameLength - 1] == '\\')) continue;
    if ((st.valid & ZIP_STAT_SIZE) && st.size == 0) continue;
    std::string rel = SafeEntryName(name);
    if (rel.empty() || dest.empty()) {
      DebugConsole->Output("UNZIP: skipping entry outside the destination: %s\n", name);
      continue;
    }
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(kZipMaxEntryBytes)) {
      DebugConsole->Output("UNZIP: skipping entry above the size limit: %s\n", rel.c_str());
      continue;
    }
    std::string target = dest + "/" + rel;
    if (!MakeFoldersInside(dest, rel)) {
      DebugConsole->Output("UNZIP: skipping entry outside the destination: %s\n", rel.c_str());
      continue;
    }
    zip_file_t* file = zip->fopen_index(archive, zip_uint64_t(i), 0);
    if (!file) continue;
    // The declared size is the archive's word only: memory follows the bytes that really
    // inflate, up to what this entry and the whole archive may still write.
    const long long limit = std::min(kZipMaxEntryBytes, kZipMaxTotalBytes - written);
    constexpr size_t kChunk = 64 * 1024;
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    for (;;) {
      const size_t have = bytes.size();
      if ((long long)have >= limit) {
        // Full: one more byte means the entry does not fit.
        uint8_t probe;
        tooLarge = zip->fread(file, &probe, 1) > 0;
        break;
      }
      bytes.resize(have + std::min<size_t>(kChunk, size_t(limit - (long long)have)));
      zip_int64_t n = zip->fread(file, bytes.data() + have, bytes.size() - have);
      bytes.resize(have + size_t(n > 0 ? n : 0));
      if (n <= 0) break;
    }
    zip->fclose(file);
    if (tooLarge) {
      if (limit < kZipMaxEntryBytes) {
        DebugConsole->Output("UNZIP: stopping, the archive expands past the total size limit: %s\n",
                             rel.c_str());
        break;
      }
      DebugConsole->Output("UNZIP: skipping entry above the size limit: %s\n", rel.c_str());
      continue;
    }
    if ((st.valid & ZIP_STAT_SIZE) && bytes.size() < st.size) DebugConsole->Output("read underflow detected\n");
    // An entry that gave no size and inflated to nothing is an empty file all the same.
    if (bytes.empty() && !(st.valid & ZIP_STAT_SIZE)) continue;
    if (!LoadSave_WriteFile(target.c_str(), bytes.data(), int(bytes.size()))) {
      DebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
      continue;
    }
    written += (long long)bytes.size();
  }
  zip->discard(archive);
  // The archive's own count: every entry, folders and the ones left out included.
  return int(count);
}

void F_zip_unzip(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  RValue padded[2];
  arg = Args_AtLeast(argc, arg, 2, padded);
  const char* name = VXGS(arg, 0);
  std::string zipPath;
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_GetSavePath(zipPath, name);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_GetBundlePath(zipPath, name);
  } else {
    LoadSave_GetSavePath(zipPath, name);
  }
  std::string dest;
  LoadSave_GetSavePath(dest, VXGS(arg, 1));
  RValue_SetReal(&Result, Zip_ExtractAll(zipPath.c_str(), dest.c_str()));
}

void InitZipFunctions() { Function_Add("zip_unzip", F_zip_unzip, 2); }

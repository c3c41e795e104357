/*
 * Turns the extension records of the data file into functions that game code can find by name and
 * call by number. Loading fills one shared table of packages, files and functions; preparing then
 * defines the functions with the DLL layer and notes each resulting definition under the
 * function's extension id. A call is two lookups by id followed by DLL_Call, so loading must come
 * first, then preparing, then calls. The start and end runs walk the same table and accept either
 * a script or a function of the package.
 */
#include "ext/extension.h"

#include <algorithm>
#include <cstdio>

#include "core/console.h"
#include "core/error.h"
#include "core/extension_functions.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "ext/dll.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/script.h"
#include "scene/scene_services.h"

namespace {

// The package that carries the runner's own functions in exported games: never prepared.
constexpr const char* kDroppedPackage = "VexaGames";
constexpr int32_t kKindNone = -1;
constexpr int32_t kKindDll = 0;
constexpr int32_t kCallKindCdecl = 12;

// kinds and dllIds run in parallel and are resized together. The single starting entry holds no
// kind, so before Extension_Prepare even id 0 is answered as unknown.
struct ExtensionState {
  std::vector<std::unique_ptr<CExtensionPackage>> packages;  // one slot per chunk entry
  int32_t highestId = 0;
  std::vector<int32_t> kinds{kKindNone};  // by extension id
  std::vector<int32_t> dllIds{-1};
};

ExtensionState& S() {
  static ExtensionState state;
  return state;
}

// A plain file name: no folder part and nothing that climbs out of the game folder.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// ---- the chunk -------------------------------------------------------------------------------------
class Reader {
public:
  explicit Reader(const DataImage& image) : image_(image) {}

  // The word at `at` is itself a reference, which the image resolves to the text.
  bool Text(uint32_t at, std::string* out) {
    uint32_t ref = 0;
    const char* text = nullptr;
    if (!image_.U32(at, &ref) || !image_.String(ref, &text)) return false;
    *out = text ? text : "";
    return true;
  }
  // A count at `at` followed by that many u32 words, all inside the file.
  bool Count(uint32_t at, uint32_t* count) {
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass. The read comes first because the subtraction relies on these four bytes lying
    // inside the file.
    return image_.U32(at, count) && uint64_t{*count} * 4 <= uint64_t{image_.size} - at - 4;
  }
  bool Word(uint32_t at, uint32_t* out) { return image_.U32(at, out); }

  bool Function(uint32_t at, CExtensionFunction* f) {
    uint32_t id = 0, callKind = 0, returnKind = 0, count = 0;
    if (!Text(at, &f->name) || !Word(at + 4, &id) || !Word(at + 8, &callKind) || !Word(at + 12, &returnKind) ||
        !Text(at + 16, &f->externalName) || !Count(at + 20, &count))
      return false;
    f->id = int32_t(id);
    f->callKind = int32_t(callKind);
    f->returnKind = int32_t(returnKind);
    f->argumentCount = int32_t(count);
    // The full count is kept though at most 16 kinds are stored. A function with 20 arguments thus
    // reaches DLL_Define as 20 and is turned down there, instead of being defined with 16.
    const uint32_t stored = std::min<uint32_t>(count, kExtensionMaxArgumentKinds);
    for (uint32_t i = 0; i < stored; ++i) image_.I32(at + 24 + 4 * i, &f->argumentKinds[i]);
    return true;
  }

  bool File(uint32_t at, CExtensionFile* file) {
    uint32_t count = 0;
    // In the record the finalisation name stands before the initialisation name.
    if (!Text(at, &file->name) || !Text(at + 4, &file->finalFunction) || !Text(at + 8, &file->initFunction) ||
        !Word(at + 12, &file->kind) || !Count(at + 16, &count))
      return false;
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t offset = 0;
      // The result needs no check, since Count has already shown that these words are inside the
      // file.
      Word(at + 20 + 4 * k, &offset);
      auto f = std::make_unique<CExtensionFunction>();
      // A missing record keeps its defaults and no id: it can be neither found nor called.
      if (offset != 0 && !Function(offset, f.get())) return false;
      file->functions.push_back(std::move(f));
    }
    return true;
  }

  bool Package(uint32_t at, CExtensionPackage* p) {
    uint32_t count = 0;
    if (!Text(at, &p->name) || !Text(at + 4, &p->secondText) || !Text(at + 8, &p->thirdText) ||
        !Count(at + 12, &count))
      return false;
    for (uint32_t j = 0; j < count; ++j) {
      uint32_t offset = 0;
      Word(at + 16 + 4 * j, &offset);
      auto file = std::make_unique<CExtensionFile>();
      if (offset != 0 && !File(offset, file.get())) return false;
      p->files.push_back(std::move(file));
    }
    return true;
  }

private:
  const DataImage& image_;
};

void RefuseUnsafeFiles(CExtensionPackage& package) {
  for (auto& file : package.files) {
    // An empty name is passed over without a message: DLL_Define turns it down by itself, and the
    // file's initialisation and finalisation, which may be scripts, still run.
    if (file->name.empty() || IsPlainFileName(file->name)) continue;
    file->refused = true;
    OutputConsole->Output(
        "Extension file \"%s\" refused: an extension library must be a plain file name in the game folder\n",
        file->name.c_str());
  }
}

// ---- initialisation and finalisation -----------------------------------------------------------------
bool RunPackageFunctions(bool initialise) {
  for (auto& package : S().packages) {
    if (!package) continue;
    for (auto& file : package->files) {
      const std::string& name = initialise ? file->initFunction : file->finalFunction;
      if (name.empty() || file->refused) continue;
      CInstance temp(0.0f, 0.0f, 0, 0, false);
      RValue arguments[kExtensionMaxArgumentKinds];
      RValue result;
      // A script takes precedence over a library function of the same name.
      const int script = Script_Find(name.c_str());
      if (script >= 0) {
        if (!Script_Perform(script, &temp, &temp, 0, &result, nullptr)) {
          RValue_Free(&result);
          Error_Show(Error_LastText(), true);
          return false;
        }
        RValue_Free(&result);
        continue;
      }
      // The search stays within this package. Being found is enough: if the library did not load,
      // or the definition expects arguments, the call is not made and the run goes on without an
      // error.
      if (const CExtensionFunction* f = package->FindFunction(name.c_str())) {
        Extension_Call(f->id, 0, arguments, &result);
        RValue_Free(&result);
        continue;
      }
      char text[1024];
      std::snprintf(text, sizeof text,
                    initialise ? "Could not locate initialization function %s" : "Could not locate finalization function %s",
                    name.c_str());
      Error_Show(text, true);
      return false;
    }
  }
  return true;
}

}  // namespace

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
  if (!name) return nullptr;
  for (const auto& file : files)
    for (const auto& f : file->functions)
      if (f->name == name) return f.get();
  return nullptr;
}

bool Extension_Load(const DataImage& image, const Chunk& chunk) {
  Extension_Free();
  ExtensionState& s = S();
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no package count");
  // The count itself takes four bytes, so a chunk of 12 bytes has room for at most two offsets.
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "package count runs past the chunk");
  Reader reader(image);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    chunk.U32(image, 4 + 4 * i, &offset);
    if (offset == 0) {
      // The empty slot keeps table positions equal to chunk entries, which is why the loops over
      // packages test for null.
      s.packages.emplace_back();
      continue;
    }
    auto package = std::make_unique<CExtensionPackage>();
    if (!reader.Package(offset, package.get())) {
      // Drops the packages read so far, so a damaged chunk leaves an empty table and not half of
      // one.
      Extension_Free();
      return Chunk_Damaged(chunk, "a package record leaves the file");
    }
    RefuseUnsafeFiles(*package);
    s.packages.push_back(std::move(package));
  }
  return true;
}

void Extension_RegisterChunkLoader() { ChunkLoader_Register(ChunkTag("EXTN"), Extension_Load); }

bool Extension_Prepare() {
  ExtensionState& s = S();
  for (auto& package : s.packages)
    if (package && package->name == kDroppedPackage) package.reset();
  // The ids must be surveyed before anything is defined, because they index the two arrays: a
  // highest id of 7 gives 8 entries.
  s.highestId = 0;
  for (auto& package : s.packages) {
    if (!package) continue;
    for (auto& file : package->files)
      for (auto& f : file->functions) s.highestId = std::max(s.highestId, f->id);
  }
  s.kinds.assign(size_t(s.highestId) + 1, kKindNone);
  s.dllIds.assign(size_t(s.highestId) + 1, -1);
  for (auto& package : s.packages) {
    if (!package) continue;
    for (auto& file : package->files) {
      for (auto& f : file->functions) {
        if (f->id < 0) continue;
        // Sixteen kinds are enough to fill this, as DLL_Define refuses a larger count before it
        // reads the flags.
        int32_t flags[kExtensionMaxArgumentKinds + 1] = {};
        for (int i = 0; i < kExtensionMaxArgumentKinds; ++i) flags[i] = f->argumentKinds[i] == kExtensionKindString;
        const int32_t dll =
            file->refused ? -1
                          : DLL_Define(file->name.c_str(), f->externalName.c_str(), f->callKind == kCallKindCdecl ? 0 : 1,
                                       f->argumentCount, flags, f->returnKind == kExtensionKindString);
        // If two functions share an id, the later one takes the entry.
        s.dllIds[size_t(f->id)] = dll;
        // Set even when the definition failed with -1: the id then counts as known, and calling it
        // yields real 0 from DLL_Call.
        s.kinds[size_t(f->id)] = kKindDll;
      }
    }
  }
  return true;
}

int32_t Extension_Find(const char* name) {
  for (const auto& package : S().packages) {
    if (!package) continue;
    const CExtensionFunction* f = package->FindFunction(name);
    // A match without an id does not end the search; it moves on to the next package.
    if (f && f->id >= 0) return f->id;
  }
  return -1;
}

bool Extension_Call(int32_t id, int argc, RValue* args, RValue* result) {
  const ExtensionState& s = S();
  if (id < 0 || id > s.highestId || size_t(id) >= s.kinds.size()) return false;
  if (s.kinds[size_t(id)] != kKindDll) return false;
  DLL_Call(s.dllIds[size_t(id)], argc, args, result);
  return true;
}

bool Extension_Initialize() { return RunPackageFunctions(true); }
bool Extension_Finalize() { return RunPackageFunctions(false); }

void Extension_InstallServices() {
  // Starts from a copy of the current table, so the rows filled by others survive the set.
  ExtensionFunctions functions = g_ExtensionFunctions;
  functions.findFunction = Extension_Find;
  ExtensionFunctions_Set(functions);
  SceneServices scene = Scene_GetServices();
  scene.extensionsInitialize = Extension_Initialize;
  scene.extensionsFinalize = Extension_Finalize;
  Scene_SetServices(scene);
}

const std::vector<std::unique_ptr<CExtensionPackage>>& Extension_Packages() { return S().packages; }

// Clears this table alone; the DLL layer keeps its libraries and definitions until its own
// DLL_Free or DLL_FreeAll.
void Extension_Free() {
  ExtensionState& s = S();
  s.packages.clear();
  s.highestId = 0;
  s.kinds.assign(1, kKindNone);
  s.dllIds.assign(1, -1);
}

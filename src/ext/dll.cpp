#include "ext/dll.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "files/async_queue.h"
#include "files/loadsave.h"
#include "platform/dynlib.h"
#include "platform/os.h"

namespace {

struct Definition {
  std::string dll;       // the name as game code gave it
  std::string function;
  int32_t convention = 0;  // cdecl and stdcall are one convention here
  int32_t argumentCount = 0;
  uint32_t stringMask = 0;  // bit i: argument i is passed as text
  bool resultIsString = false;
  void* address = nullptr;
  std::string path;      // the library it came from
  bool loaded = false;
};

std::vector<Definition> g_definitions;
std::map<std::string, void*> g_libraries;  // resolved path -> handle, loaded once each

// A plain file name: no folder part, nothing that climbs out of the game folder.
bool IsPlainFileName(const char* name) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\:") == nullptr;
}

// The library in the game folder, loaded once; null when it is not there or not loadable.
void* LoadLibraryOf(const char* dll, std::string* path) {
  if (!IsPlainFileName(dll)) return nullptr;
  LoadSave_GetBundlePath(*path, dll);
  if (path->empty() || !os::FileExists(*path)) return nullptr;
  auto found = g_libraries.find(*path);
  if (found != g_libraries.end()) return found->second;
  std::string error;
  void* library = os::LibraryOpen(*path, &error);
  if (!library) {
    WarningConsole->Output("Loading the library %s failed: %s\n", dll, error.c_str());
    return nullptr;
  }
  g_libraries[*path] = library;
  return library;
}

// ---- the call ------------------------------------------------------------------------------------------------
// Up to four arguments, each a double or a pointer as the definition says: the function
// type is built one argument at a time.
template <typename R, typename... A>
R CallMixed(void* fn, int i, int n, uint32_t mask, const double* d, void* const* p, A... a) {
  if constexpr (sizeof...(A) < kDllMaxMixedArguments) {
    if (i < n) {
      if (mask & (1u << i)) return CallMixed<R>(fn, i + 1, n, mask, d, p, a..., p[i]);
      return CallMixed<R>(fn, i + 1, n, mask, d, p, a..., d[i]);
    }
  }
  return reinterpret_cast<R (*)(A...)>(fn)(a...);
}

template <typename R, size_t... I>
R CallReals(void* fn, const double* d, std::index_sequence<I...>) {
  return reinterpret_cast<R (*)(decltype((void)I, 0.0)...)>(fn)(d[I]...);
}

// Five to sixteen arguments, all doubles.
template <typename R>
R CallAllReals(void* fn, int n, const double* d) {
  switch (n) {
    case 5: return CallReals<R>(fn, d, std::make_index_sequence<5>{});
    case 6: return CallReals<R>(fn, d, std::make_index_sequence<6>{});
    case 7: return CallReals<R>(fn, d, std::make_index_sequence<7>{});
    case 8: return CallReals<R>(fn, d, std::make_index_sequence<8>{});
    case 9: return CallReals<R>(fn, d, std::make_index_sequence<9>{});
    case 10: return CallReals<R>(fn, d, std::make_index_sequence<10>{});
    case 11: return CallReals<R>(fn, d, std::make_index_sequence<11>{});
    case 12: return CallReals<R>(fn, d, std::make_index_sequence<12>{});
    case 13: return CallReals<R>(fn, d, std::make_index_sequence<13>{});
    case 14: return CallReals<R>(fn, d, std::make_index_sequence<14>{});
    case 15: return CallReals<R>(fn, d, std::make_index_sequence<15>{});
    default: return CallReals<R>(fn, d, std::make_index_sequence<16>{});
  }
}

template <typename R>
R Invoke(const Definition& def, const double* d, void* const* p) {
  if (def.argumentCount > kDllMaxMixedArguments) return CallAllReals<R>(def.address, def.argumentCount, d);
  return CallMixed<R>(def.address, 0, def.argumentCount, def.stringMask, d, p);
}

double AsDouble(const RValue& v) {
  switch (v.Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL: return v.real;
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return double(v.v64);
    default: return 0.0;
  }
}

void* AsPointer(const RValue& v) {
  if (v.Kind() == VALUE_STRING) {
    const char* text = RValue_GetCString(&v);
    return const_cast<char*>(text ? text : "");
  }
  return v.Kind() == VALUE_PTR ? v.ptr : nullptr;
}

// ---- the callbacks a library may ask for ----------------------------------------------------------------------
// A library export whose name holds this is called once, right after its definition, with
// the four routines below (in this order) through which it hands results to the game.
constexpr const char* kRegisterCallbacks = "RegisterCallbacks";

bool InsertReal(int32_t map, const char* key, double value) {
  return key && DsMap_Get(map) && DsMap_InsertReal(map, key, value);
}

bool InsertString(int32_t map, const char* key, const char* text) {
  return key && text && DsMap_Get(map) && DsMap_InsertString(map, key, text);
}

void HandOverCallbacks(void* entry) {
  // The library may post results from threads of its own, whenever it likes: admitted for
  // good.
  DsMutex_AdmitWorker();
  using Register = void (*)(void*, void*, void*, void*);
  using Post = void (*)(int32_t, int32_t);
  using Create = int32_t (*)(int32_t, ...);
  using Insert = bool (*)(int32_t, const char*, double);
  using InsertText = bool (*)(int32_t, const char*, const char*);
  reinterpret_cast<Register>(entry)(reinterpret_cast<void*>(static_cast<Post>(Async_PostEvent)),
                                    reinterpret_cast<void*>(static_cast<Create>(DsMap_CreateWithEntries)),
                                    reinterpret_cast<void*>(static_cast<Insert>(InsertReal)),
                                    reinterpret_cast<void*>(static_cast<InsertText>(InsertString)));
}

// ---- builtins ------------------------------------------------------------------------------------------------
constexpr int kCallBlock = kDllMaxArguments + 1;

int32_t DefineOrReport(const char* dll, const char* name, int32_t convention, int32_t count, const int32_t* flags,
                       bool resultIsString) {
  const int32_t id = DLL_Define(dll, name, convention, count, flags, resultIsString);
  if (id == -1) Error_Report("Error defining an external function.", false);
  return id;
}

BUILTIN(F_ExternalDefine) {
  RValue_SetReal(&result, -1.0);
  const int32_t count = argc >= 5 ? VXGI32(arg, 4) : -1;
  if (argc < 5 || argc != count + 5) {
    Error_Report("Wrong number of arguments to external_define()", false);
    return;
  }
  if (count > kDllMaxArguments) {
    Error_Report("DLL functions can have at most 16 arguments", false);
    return;
  }
  int32_t flags[kDllMaxArguments] = {};
  bool anyNotReal = false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t type = VXGI32(arg, 5 + i);
    flags[i] = type == 1;
    anyNotReal |= type != 0;
  }
  if (count > kDllMaxMixedArguments && anyNotReal) {
    Error_Report("DLL functions with more than 4 arguments cannot have string arguments", false);
    return;
  }
  RValue_SetReal(&result, DefineOrReport(VXGS(arg, 0), VXGS(arg, 1), VXGI32(arg, 2), count, flags,
                                         VXGI32(arg, 3) == 1));
}

// external_define0 .. external_define8: up to four typed arguments, then only reals.
template <int N>
BUILTIN(F_ExternalDefineN) {
  RValue_SetReal(&result, -1.0);
  const int typed = N <= kDllMaxMixedArguments ? N : 0;
  if (argc < 3 + typed) return;
  int32_t flags[kDllMaxArguments] = {};
  for (int i = 0; i < typed; ++i) flags[i] = VXGI32(arg, 2 + i) == 1;
  RValue_SetReal(&result, DefineOrReport(VXGS(arg, 0), VXGS(arg, 1), 0, N, flags, VXGI32(arg, 2 + typed) == 1));
}

// Copies the call's arguments after the id into a zero-filled block.
void FillBlock(RValue* block, int argc, RValue* arg, int count) {
  for (int i = 0; i < kCallBlock; ++i) RValue_MakeReal(&block[i], 0.0);
  for (int i = 0; i < count && i + 1 < argc; ++i) block[i] = arg[i + 1];
}

BUILTIN(F_ExternalCall) {
  RValue_SetReal(&result, -1.0);
  if (argc < 1 || VXGI32(arg, 0) < 0) return;
  RValue_SetReal(&result, 0.0);
  if (argc - 1 > kCallBlock) return;  // no definition takes that many
  RValue block[kCallBlock];
  FillBlock(block, argc, arg, argc - 1);
  RValue answer;
  RValue_MakeReal(&answer, 0.0);
  DLL_Call(VXGI32(arg, 0), argc - 1, block, &answer);
  RValue_Free(&result);
  result = answer;
}

template <int N>
BUILTIN(F_ExternalCallN) {
  RValue_SetReal(&result, 0.0);
  if (argc < 1) return;
  RValue block[kCallBlock];
  FillBlock(block, argc, arg, N);
  DLL_Call(VXGI32(arg, 0), N, block, &result);
}

BUILTIN(F_ExternalFree) {
  const char* dll = argc >= 1 ? VXGS(arg, 0) : nullptr;
  if (dll) DLL_Free(dll);
}

// The fixed-count rows' registered argument counts: external_defineN N + 3 up to N = 4 and
// 3 above, external_callN the definition and its N arguments.
template <int... N>
void AddFixedRows(std::integer_sequence<int, N...>) {
  ((Function_Add(("external_define" + std::to_string(N)).c_str(), F_ExternalDefineN<N>, N <= 4 ? N + 3 : 3),
    Function_Add(("external_call" + std::to_string(N)).c_str(), F_ExternalCallN<N>, N + 1)),
   ...);
}

}  // namespace

int32_t DLL_Define(const char* dll, const char* function, int32_t convention, int32_t count, const int32_t* flags,
                   bool resultIsString) {
  if (!function || count < 0) return -1;
  if (count > kDllMaxArguments) {
    WarningConsole->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n", function,
                         count);
    return -1;
  }
  uint32_t mask = 0;
  for (int32_t i = 0; i < count; ++i)
    if (flags && flags[i]) mask |= 1u << i;
  if (count > kDllMaxMixedArguments && mask) {
    WarningConsole->Output("ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n",
                         function);
    return -1;
  }
  Definition def;
  void* library = LoadLibraryOf(dll, &def.path);
  if (!library) return -1;
  def.address = os::LibrarySymbol(library, function);
  if (!def.address) {
    // The decorated form carries the arguments' byte size: 8 for a real, 4 for a text.
    const int bytes = 8 * count - 4 * __builtin_popcount(mask);
    const std::string decorated = "_" + std::string(function) + "@" + std::to_string(bytes);
    def.address = os::LibrarySymbol(library, decorated.c_str());
  }
  if (!def.address) return -1;
  def.dll = dll;
  def.function = function;
  def.convention = convention;
  def.argumentCount = count;
  def.stringMask = mask;
  def.resultIsString = resultIsString;
  def.loaded = true;
  void* const entry = def.address;
  g_definitions.push_back(std::move(def));
  const int32_t id = int32_t(g_definitions.size() - 1);
  if (std::strstr(function, kRegisterCallbacks)) HandOverCallbacks(entry);
  return id;
}

void DLL_Call(int32_t id, int32_t count, const RValue* arguments, RValue* result) {
  RValue_SetReal(result, 0.0);
  if (id < 0 || size_t(id) >= g_definitions.size()) return;
  const Definition& def = g_definitions[size_t(id)];
  if (!def.loaded || count != def.argumentCount || (count > 0 && !arguments)) return;
  // "-ext" on the command line: no library code runs, every call answers 0.
  if (g_Options.noExternalCalls) return;
  double reals[kDllMaxArguments] = {};
  void* pointers[kDllMaxArguments] = {};
  for (int32_t i = 0; i < count; ++i) {
    reals[i] = AsDouble(arguments[i]);
    pointers[i] = AsPointer(arguments[i]);
  }
  if (def.resultIsString) {
    const char* text = Invoke<const char*>(def, reals, pointers);
    RValue_SetString(result, text ? text : "");
  } else {
    RValue_SetReal(result, Invoke<double>(def, reals, pointers));
  }
}

void DLL_Free(const char* dll) {
  if (!dll) return;
  for (const Definition& def : g_definitions) {
    if (!def.loaded || def.dll != dll) continue;
    auto found = g_libraries.find(def.path);
    if (found == g_libraries.end()) continue;
    os::LibraryClose(found->second);
    g_libraries.erase(found);
    // Every definition from that library is gone with it, whatever name defined it.
    const std::string path = def.path;
    for (Definition& other : g_definitions)
      if (other.path == path) {
        other.loaded = false;
        other.address = nullptr;
      }
  }
}

void DLL_FreeAll() {
  for (auto& [path, library] : g_libraries) os::LibraryClose(library);
  g_libraries.clear();
  g_definitions.clear();
}

void DLL_RegisterBuiltins() {
  Function_Add("external_define", F_ExternalDefine, FUNCTION_ARGS_ANY);
  Function_Add("external_call", F_ExternalCall, FUNCTION_ARGS_ANY);
  Function_Add("external_free", F_ExternalFree, 1);
  AddFixedRows(std::make_integer_sequence<int, 9>{});
}

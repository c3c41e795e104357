// CODE, VARI and FUNC: code entries, variable and function references (with the patching
// of their bytecode occurrences) and the binding of the game's native code table.
#include "gamedata/code_chunks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/variables.h"
#include "gamedata/bytecode_format.h"
#include "gamedata/code_run.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data_state.h"

namespace {

struct CodeLocalsEntry {
  std::string codeName;
  std::vector<std::string> names;
};

// The code-carrying chunks' state: filled by their readers, emptied by CodeChunks_Free.
struct CodeChunkState {
  std::vector<CodeEntryInfo> entries;   // the CODE chunk's entries, checked against the image
  std::vector<CodeLocalsEntry> locals;  // the new FUNC layout's code-locals table
  std::string error;                    // the first load failure's message ("" when none)
  int32_t gameLocals = 0;               // the VARI chunk's local-variable count
  // The bytecode of the CODE entries as sorted, disjoint [start, end) file ranges (entries
  // that share a block overlap, so overlapping ranges are merged), taken before a chunk's
  // chains are patched.
  std::vector<std::pair<uint64_t, uint64_t>> bytecodeRanges;
};

CodeChunkState& C() {
  static CodeChunkState state;
  return state;
}

bool LoadError(const std::string& text) {
  OutputConsole->Output("%s", text.c_str());
  if (C().error.empty()) C().error = text;
  return false;
}

constexpr int32_t kArgumentsId = 10000000;  // "arguments" in garbage-collected games

// The most variables of one kind a game can have. Every run allocates the game's local
// count and every instance its instance count, so a damaged count must not turn into
// gigabytes: no compiler names more (a code entry counts its locals in 16 bits).
constexpr uint32_t kMaxLocals = 0xffff;
constexpr uint32_t kMaxInstanceVariables = 1u << 16;
constexpr uint32_t kMaxGlobalVariables = 1u << 20;

// ---- occurrence chains ----------------------------------------------------------------------
// Each reference names the first place its name is used; the operand word 4 bytes on holds
// the distance to the next place until it is patched. `count` bounds the walk, and every
// place is checked to lie inside some code entry's bytecode, so a damaged chain can neither
// loop nor rewrite anything else in the image (names and strings the runner reads later).

void CollectBytecodeRanges() {
  std::vector<std::pair<uint64_t, uint64_t>> all;
  for (const CodeEntryInfo& e : C().entries)
    if (e.length > 0) all.push_back({e.bytecodeOffset, uint64_t(e.bytecodeOffset) + e.length});
  std::sort(all.begin(), all.end());
  std::vector<std::pair<uint64_t, uint64_t>>& ranges = C().bytecodeRanges;
  ranges.clear();
  for (const auto& r : all) {
    if (!ranges.empty() && r.first <= ranges.back().second)
      ranges.back().second = std::max(ranges.back().second, r.second);
    else
      ranges.push_back(r);
  }
}

// Whether [at, at + bytes) lies inside the bytecode.
bool InsideBytecode(uint32_t at, uint32_t bytes) {
  const std::vector<std::pair<uint64_t, uint64_t>>& ranges = C().bytecodeRanges;
  auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(uint64_t(at), UINT64_MAX));
  if (it == ranges.begin()) return false;
  --it;
  return uint64_t(at) + bytes <= it->second;
}

bool PatchChain(const DataImage& image, uint32_t first, uint32_t count, int32_t value,
                int lowBits, bool keepTop) {
  // Each place is an instruction with its operand (8 bytes at least): a longer chain than
  // the file could hold is damaged, and refusing it keeps a looping chain from spinning.
  if (count > image.size / 8) return false;
  uint32_t at = first;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    if (at > image.size || !image.U32(at + 4, &word) || !InsideBytecode(at + 4, 4)) return false;
    int32_t distance = 0;
    uint32_t patched = 0;
    if (lowBits < 32) {
      const uint32_t mask = (1u << lowBits) - 1;
      uint32_t low = word & mask;
      distance = static_cast<int32_t>(low << (32 - lowBits)) >> (32 - lowBits);
      patched = keepTop ? (word & 0xF0000000u) | (static_cast<uint32_t>(value) & 0x0FFFFFFFu)
                        : static_cast<uint32_t>(value);
    } else {
      distance = static_cast<int32_t>(word);
      patched = static_cast<uint32_t>(value);
    }
    std::memcpy(image.data + at + 4, &patched, 4);
    if (i + 1 < count) {
      int64_t next = static_cast<int64_t>(at) + distance;
      if (next < 0 || next > static_cast<int64_t>(image.size)) return false;
      at = static_cast<uint32_t>(next);
    }
  }
  return true;
}

}  // namespace

// ---- CODE ---------------------------------------------------------------------------------------

bool Code_Load(const DataImage& image, const Chunk& chunk) {
  CodeChunkState& c = C();
  c.entries.clear();
  // With native code the function table supplies every code unit.
  if (g_CodeRun.nativeCode) return true;
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no entry count");
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "entry count runs past the chunk");
  const bool newLayout = g_GameData.newLayout;
  c.entries.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0, nameRef = 0;
    CodeEntryInfo& e = c.entries[i];
    chunk.U32(image, 4 + 4 * i, &at);
    if (!image.U32(at, &nameRef) || !image.String(nameRef, &e.name) || !image.U32(at + 4, &e.length))
      return Chunk_Damaged(chunk, "code entry outside the file");
    if (newLayout) {
      int32_t relative = 0;
      if (!image.U16(at + 8, &e.locals) || !image.U16(at + 10, &e.argumentWord) ||
          !image.I32(at + 12, &relative) || !image.U32(at + 16, &e.parentOffset))
        return Chunk_Damaged(chunk, "code entry outside the file");
      int64_t code = int64_t{at} + 16 + relative;
      if (code < 0 || code > image.size) return Chunk_Damaged(chunk, "bytecode outside the file");
      e.bytecodeOffset = static_cast<uint32_t>(code);
    } else {
      e.bytecodeOffset = at + 8;
    }
    if (!image.Has(e.bytecodeOffset, e.length)) return Chunk_Damaged(chunk, "bytecode outside the file");
    // A unit that shares a block starts at an instruction inside it.
    if (e.parentOffset != 0 && (e.parentOffset >= e.length || (e.parentOffset & 3)))
      return Chunk_Damaged(chunk, "code entry starts outside its bytecode");
  }
  return true;
}

bool Code_Prepare(const DataImage& image, const Chunk&) {
  // Bytecode of the old layout uses the old opcode numbering; the interpreter runs the
  // current one. Entries were checked by Code_Load. A block shared by several entries is
  // rewritten once: a second pass would remap already remapped opcodes.
  if (g_GameData.newLayout) return true;
  std::unordered_set<uint32_t> remapped;
  for (const CodeEntryInfo& e : C().entries) {
    if (e.parentOffset != 0 || e.length == 0 || !remapped.insert(e.bytecodeOffset).second) continue;
    Bytecode_RemapOldFormat(image.data + e.bytecodeOffset, static_cast<int32_t>(e.length));
  }
  return true;
}

int32_t Code_GameLocalCount() { return C().gameLocals; }

int Code_EntryCount() { return static_cast<int>(C().entries.size()); }

bool Code_Entry(int index, CodeEntryInfo* out) {
  if (index < 0 || static_cast<size_t>(index) >= C().entries.size()) return false;
  *out = C().entries[static_cast<size_t>(index)];
  return true;
}

// ---- VARI ---------------------------------------------------------------------------------------

bool VARI_Load(const DataImage& image, const Chunk& chunk) {
  if (chunk.size < 32) return true;
  CollectBytecodeRanges();
  if (g_GameData.newLayout) {
    uint32_t globals = 0, instances = 0, locals = 0;
    chunk.U32(image, 0, &globals);
    chunk.U32(image, 4, &instances);
    chunk.U32(image, 8, &locals);
    if (instances == 0) instances = 2;
    if (globals > chunk.size || instances > chunk.size + 2)
      return Chunk_Damaged(chunk, "variable counts larger than the chunk");
    if (globals > kMaxGlobalVariables || instances > kMaxInstanceVariables || locals > kMaxLocals)
      return Chunk_Damaged(chunk, "variable counts beyond any game's");
    Code_Variable_Init(static_cast<int32_t>(globals), static_cast<int32_t>(instances));
    C().gameLocals = static_cast<int32_t>(locals);
    DebugConsole->Output("got %d global variables\n", static_cast<int>(globals));
    DebugConsole->Output("got %d instance variables\n", static_cast<int>(instances));
    DebugConsole->Output("got %d local variables\n", static_cast<int>(locals));
    const bool gc = g_GameData.garbageCollector;
    if (gc) Code_Variable_Define("arguments", VARIABLE_KIND_INSTANCE, kArgumentsId);
    for (uint32_t at = 12; chunk.size - at >= 20; at += 20) {
      uint32_t nameRef = 0, count = 0, first = 0;
      int32_t type = 0, id = 0;
      const char* name = nullptr;
      chunk.U32(image, at, &nameRef);
      if (nameRef == 0) break;
      chunk.I32(image, at + 4, &type);
      chunk.I32(image, at + 8, &id);
      chunk.U32(image, at + 12, &count);
      chunk.U32(image, at + 16, &first);
      if (!image.String(nameRef, &name)) return Chunk_Damaged(chunk, "variable name outside the file");
      if (!name) return Chunk_Damaged(chunk, "variable without a name");
      if (id == VARIABLE_KIND_LOOKUP) {
        type = VARIABLE_KIND_LOOKUP;
        if (gc && std::strcmp(name, "arguments") == 0) type = VARIABLE_KIND_INSTANCE, id = kArgumentsId;
      }
      // A slot names a place in a table sized from the head: one outside it is damage.
      const bool arguments = id == kArgumentsId && std::strcmp(name, "arguments") == 0;
      if (type != VARIABLE_KIND_LOOKUP && !arguments &&
          (id < 0 || (type == VARIABLE_KIND_GLOBAL && static_cast<uint32_t>(id) >= globals) ||
           (type == VARIABLE_KIND_INSTANCE && static_cast<uint32_t>(id) >= instances) ||
           id >= kArgumentsId))
        return Chunk_Damaged(chunk, "variable slot outside its table");
      int32_t result = Code_Variable_Define(name, type, id);
      if (!PatchChain(image, first, count, result, 28, true))
        return Chunk_Damaged(chunk, "variable occurrences outside the file");
    }
  } else {
    for (uint32_t at = 0; chunk.size - at >= 12; at += 12) {
      uint32_t nameRef = 0, count = 0, first = 0;
      const char* name = nullptr;
      chunk.U32(image, at, &nameRef);
      chunk.U32(image, at + 4, &count);
      chunk.U32(image, at + 8, &first);
      if (!image.String(nameRef, &name) || !name)
        return Chunk_Damaged(chunk, "variable name outside the file");
      if (!PatchChain(image, first, count, Code_Variable_Find(name), 29, true))
        return Chunk_Damaged(chunk, "variable occurrences outside the file");
    }
  }
  return true;
}

// ---- FUNC ---------------------------------------------------------------------------------------

namespace {

bool FuncEntry(const DataImage& image, const Chunk& chunk, uint32_t at) {
  uint32_t nameRef = 0, count = 0, first = 0;
  const char* name = nullptr;
  chunk.U32(image, at, &nameRef);
  chunk.U32(image, at + 4, &count);
  chunk.U32(image, at + 8, &first);
  if (!image.String(nameRef, &name) || !name) return Chunk_Damaged(chunk, "function name outside the file");
  int32_t index = -1;
  if (!Function_Find(name, &index))
    return LoadError(std::string("Error on load\nUnable to find function ") + name + "\n");
  if (!PatchChain(image, first, count, index, 32, false))
    return Chunk_Damaged(chunk, "function occurrences outside the file");
  return true;
}

bool ReadCodeLocals(const DataImage& image, const Chunk& chunk, uint32_t at) {
  uint32_t count = 0;
  if (!chunk.U32(image, at, &count)) return true;  // files without the table
  at += 4;
  // Each entry is 8 bytes at least.
  if (count > (chunk.size - at) / 8) return Chunk_Damaged(chunk, "code locals run past the chunk");
  std::vector<CodeLocalsEntry>& out = C().locals;
  out.clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = 0, nameRef = 0;
    const char* name = nullptr;
    if (!chunk.U32(image, at, &n) || !chunk.U32(image, at + 4, &nameRef) ||
        !image.String(nameRef, &name) || n > (chunk.size - at - 8) / 8)
      return Chunk_Damaged(chunk, "code locals run past the chunk");
    at += 8;
    CodeLocalsEntry e;
    e.codeName = name ? name : "";
    for (uint32_t k = 0; k < n; ++k, at += 8) {
      uint32_t localRef = 0;
      const char* local = nullptr;
      chunk.U32(image, at + 4, &localRef);
      if (!image.String(localRef, &local)) return Chunk_Damaged(chunk, "local name outside the file");
      e.names.push_back(local ? local : "");
    }
    std::vector<const char*> names;
    for (const std::string& n : e.names) names.push_back(n.c_str());
    Code_Variable_LoadLocals(e.codeName.c_str(), static_cast<int32_t>(names.size()), names.data());
    out.push_back(std::move(e));
  }
  return true;
}

}  // namespace

bool FUNC_Load(const DataImage& image, const Chunk& chunk) {
  CollectBytecodeRanges();
  if (!g_GameData.newLayout) {
    for (uint32_t at = 0; chunk.size - at >= 12; at += 12)
      if (!FuncEntry(image, chunk, at)) return false;
    return true;
  }
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no function count");
  if (count > (chunk.size - 4) / 12) return Chunk_Damaged(chunk, "function count runs past the chunk");
  for (uint32_t i = 0; i < count; ++i)
    if (!FuncEntry(image, chunk, 4 + 12 * i)) return false;
  return ReadCodeLocals(image, chunk, 4 + 12 * count);
}

int CodeLocals_Count() { return static_cast<int>(C().locals.size()); }

bool CodeLocals_Get(int index, std::string* codeName, int* localCount) {
  if (index < 0 || static_cast<size_t>(index) >= C().locals.size()) return false;
  const CodeLocalsEntry& e = C().locals[static_cast<size_t>(index)];
  if (codeName) *codeName = e.codeName;
  if (localCount) *localCount = static_cast<int>(e.names.size());
  return true;
}

const char* CodeLocals_Name(int index, int local) {
  if (index < 0 || static_cast<size_t>(index) >= C().locals.size()) return nullptr;
  const std::vector<std::string>& names = C().locals[static_cast<size_t>(index)].names;
  if (local < 0 || static_cast<size_t>(local) >= names.size() || names[static_cast<size_t>(local)].empty()) return nullptr;
  return names[static_cast<size_t>(local)].c_str();
}

// ---- the native code table ----------------------------------------------------------------------

void Code_VariableSetup(const GameCodeTable* table) {
  if (!table) return;
  int32_t globals = 0, instances = 0;
  // The global object is made after this set-up, so the table's global count always
  // sizes the global names.
  if (table->globalCount >= 1) globals = table->globalCount;
  if (table->instanceCount >= 1) instances = table->instanceCount;
  Code_Variable_Init(globals, instances);
  // The reference list is null-terminated and may be shorter than the counts.
  int32_t listed = 0;
  if (table->variables)
    while (table->variables[listed]) ++listed;
  for (int32_t i = 0; i < instances && i < listed; ++i)
    Code_Variable_Define(table->variables[i]->name, VARIABLE_KIND_INSTANCE, i);
  for (int32_t i = 0; i < globals && i < listed; ++i)
    Code_Variable_Define(table->variables[i]->name, VARIABLE_KIND_GLOBAL, i);
  for (int32_t i = 0; i < listed; ++i)
    if (table->variables[i]->slot == -1)
      table->variables[i]->slot = Variable_BuiltIn_Find(table->variables[i]->name);
}

void GameCodeTable_Bind(const GameCodeTable* table) {
  if (!table) return;
  if (table->variables)
    for (GameVarRef* const* v = table->variables; *v; ++v) (*v)->slot = Code_Variable_Find((*v)->name);
  if (table->builtins)
    for (GameBuiltinRef* const* b = table->builtins; *b; ++b) {
      int32_t index = -1;
      Function_Find((*b)->name, &index);
      (*b)->index = index;
    }
}

const std::string& CodeChunks_Error() { return C().error; }
void CodeChunks_ClearError() { C().error.clear(); }

void CodeChunks_Free() {
  C() = CodeChunkState{};
  // A new game data file must not see the names of the previous one.
  Code_Variable_Free();
}

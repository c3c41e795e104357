// Scripts: loading the SCPT chunk, preparing, finding and running scripts.
#include "gamedata/script.h"

#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "gamedata/code.h"
#include "gamedata/code_chunks.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data_state.h"
#include "gamedata/gamedata_services.h"

namespace {

// The script table: filled by Script_Load, emptied by Script_Free.
struct ScriptTable {
  // The table owns these objects, and Script_Free deletes them. Both vectors have the same length,
  // so one index serves both.
  std::vector<CScript*> scripts;   // by index; null for an empty record
  std::vector<std::string> names;  // the names of the SCPT entries, by index
};
ScriptTable g_scriptTable;

// Decides how Script_Load reads a record's second word: as a code index, or as a reference to
// source text. The code state must therefore be settled before the scripts are loaded.
bool HasCode() { return g_CodeRun.nativeCode || Code_EntryCount() > 0; }

// A unit that fails is reported as an event's would be, not passed over in silence.
void RunCodeList(const std::vector<int32_t>& codes, CInstance* global) {
  for (int32_t index : codes) {
    CCode unit(index, 0);
    RValue result;
    Code_ExecuteReport(global, global, &unit, &result, 0);
    RValue_Free(&result);
  }
}

}  // namespace

// The bytecode unit belongs to the script; nativeRow is only borrowed.
CScript::~CScript() { delete code; }

bool Script_Load(const DataImage& image, const Chunk& chunk) {
  Script_Free();
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no script count");
  // The count was read, so the chunk has at least 4 bytes and the subtraction cannot wrap. A
  // 20-byte chunk has room for 4 offsets.
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "script count runs past the chunk");
  // Slots are made up front so that a skipped record still takes its index and later scripts keep
  // the numbers the game uses for them.
  g_scriptTable.scripts.assign(count, nullptr);
  g_scriptTable.names.assign(count, std::string());
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0, nameRef = 0, second = 0;
    // The offset found here is used on the image, not relative to the chunk. Zero marks an empty
    // record, whose slot stays null.
    chunk.U32(image, 4 + 4 * i, &at);
    if (at == 0) continue;
    const char* name = nullptr;
    if (!image.U32(at, &nameRef) || !image.U32(at + 4, &second) || !image.String(nameRef, &name))
      return Chunk_Damaged(chunk, "script record outside the file");
    CScript* s = new CScript();
    s->name = name ? name : "";
    if (HasCode()) {
      s->codeIndex = static_cast<int32_t>(second);
    } else {
      const char* text = nullptr;
      if (!image.String(second, &text)) {
        // The script is not in the table yet, so Script_Free would not reach it.
        delete s;
        return Chunk_Damaged(chunk, "script text outside the file");
      }
      s->text = text ? text : "";
    }
    g_scriptTable.scripts[i] = s;
    g_scriptTable.names[i] = s->name;
  }
  return true;
}

bool Script_Prepare(CInstance* global, std::string* error) {
  for (CScript* s : g_scriptTable.scripts) {
    if (!s) continue;
    if (g_CodeRun.nativeCode) {
      s->nativeRow = GameCodeTable_Row(g_CodeRun.gameCodeTable, s->codeIndex);
      if (!s->nativeRow || !s->nativeRow->script) {
        // A script whose row is missing or is not a script would be called with the wrong
        // signature: refuse it here rather than crash later.
        std::string text = "COMPILATION ERROR in Script: " + s->name +
                           "\nno script function at code index " + std::to_string(s->codeIndex);
        OutputConsole->Output("%s\n", text.c_str());
        if (error) *error = text;
        return false;
      }
    } else if (Code_EntryCount() > 0 && !s->code) {
      // Made once: the check for an existing unit keeps a second preparation from leaking the
      // first.
      s->code = new CCode(s->codeIndex, 0);
    }
  }
  // A debugger that asked to be waited for sets its breakpoints before any game code runs.
  Gamedata_GetServices().debuggerHoldStart();
  // Runs after the loop above has bound every script, so that start code can already call them.
  RunCodeList(g_GameData.gameStart, global);
  // Runs through Script_Perform by index, in table order. Units with a non-zero parentOffset are
  // passed over.
  if (g_GameData.garbageCollector) {
    for (size_t i = 0; i < g_scriptTable.scripts.size(); ++i) {
      CScript* s = g_scriptTable.scripts[i];
      if (s && s->code && s->code->parentOffset == 0) {
        RValue result;
        Script_Perform(static_cast<int>(i), global, global, 0, &result, nullptr);
        RValue_Free(&result);
      }
    }
  }
  return true;
}

bool Script_Prepare() { return Script_Prepare(GlobalObject(), nullptr); }

void Script_RunGameEnd() { RunCodeList(g_GameData.gameEnd, GlobalObject()); }

CScript* Script_Data(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_scriptTable.scripts.size()) return nullptr;
  return g_scriptTable.scripts[static_cast<size_t>(index)];
}

bool Script_Exists(int index) { return Script_Data(index) != nullptr; }

int Script_Find(const char* name) {
  if (!name) return -1;
  // Searching from the end makes the last of several equal names win. The null check matters for
  // an empty name, which would otherwise match the blank name of an empty record.
  for (size_t i = g_scriptTable.scripts.size(); i-- > 0;)
    if (g_scriptTable.scripts[i] && g_scriptTable.names[i] == name) return static_cast<int>(i);
  return -1;
}

CScript* Script_FindShared(const char* name) {
  CScript* found = Script_Data(Script_Find(name));
  if (!found || !found->code || !found->code->code) return nullptr;
  // Looks for the script whose unit has parentOffset 0 and the same underlying code as the named
  // one. The named script itself is returned if it meets both conditions and no later script does.
  for (size_t i = g_scriptTable.scripts.size(); i-- > 0;) {
    CScript* s = g_scriptTable.scripts[i];
    if (s && s->code && s->code->parentOffset == 0 && s->code->code &&
        s->code->code->code == found->code->code->code)
      return s;
  }
  return nullptr;
}

const char* Script_GetName(int index) {
  CScript* s = Script_Data(index);
  return s ? g_scriptTable.names[static_cast<size_t>(index)].c_str() : "<undefined>";
}

int Script_Count() { return static_cast<int>(g_scriptTable.scripts.size()); }

bool Script_Perform(int index, CInstance* self, CInstance* other, int n, RValue* result,
                    ScriptArguments* args) {
  // Taken before SetArguments replaces the running script's arguments. The early returns below
  // change nothing, so they have nothing to restore.
  const CodeRunState::SavedArguments saved = g_CodeRun.SaveArguments();
  CScript* s = Script_Data(index);
  if (!s) return false;
  // A unit without code, or with code of size 0, counts as a successful call and leaves result
  // untouched. F_ScriptExecute then returns the 0.0 it put there beforehand.
  if (s->code && (s->code->nativeRow || !s->code->code || s->code->code->size == 0)) return true;
  // The call can only pass the values the block really holds.
  if (n < 0) n = 0;
  // With n = 5 and three values in the block, the script sees 3 arguments. A missing block gives
  // 0, so the loops below never touch a null args.
  if (!args || !args->values) n = 0;
  else if (n > args->count) n = args->count;
  g_CodeRun.SetArguments(args ? args->values : nullptr, n);
  bool ok = true;
  // Takes the result when the caller passed no place for it, and is released after the call.
  RValue scratch;
  RValue& out = result ? *result : scratch;
  if (!s->code) {
    if (s->nativeRow && s->nativeRow->script) {
      // Native scripts take an array of pointers, while the block holds the values back to back.
      std::vector<RValue*> pointers(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) pointers[static_cast<size_t>(i)] = &args->values[i];
      s->nativeRow->script(self, other, out, n, n ? pointers.data() : nullptr);
    }
  } else {
    ok = Code_ExecuteErrorResult(self, other, s->code, &out, self ? 1 : 0);
    if (!ok) {
      std::string text = "In script " + s->name + ":\n" + Code_PendingError();
      if (text.size() > 1023) text.resize(1023);  // the error text's fixed size
      Code_SetPendingError(text);
    }
  }
  RValue_Free(&scratch);
  for (int i = 0; i < n; ++i) {
    // Marked undefined after release, because F_ScriptExecute frees its copies again and must not
    // find the old contents there.
    RValue_Free(&args->values[i]);
    RValue_MakeUndefined(&args->values[i]);
  }
  // Reached on success and on failure alike, so a script that calls another finds its own
  // arguments again.
  g_CodeRun.RestoreArguments(saved);
  return ok;
}

void Script_Free() {
  // Deleting a script also deletes its bytecode unit.
  for (CScript* s : g_scriptTable.scripts) delete s;
  g_scriptTable.scripts.clear();
  g_scriptTable.names.clear();
}

// Code units, the code table and running a unit.
#include "gamedata/code.h"
#include "core/profiler.h"

#include <algorithm>
#include <vector>

#include "core/console.h"
#include "core/error.h"
#include "gamedata/code_chunks.h"
#include "gamedata/code_table.h"
#include "gamedata/game_data_state.h"
#include "gamedata/gamedata_services.h"

namespace {

// The unit's line table and source text from the debug-symbol file: its DBGI and SCPT
// tables hold, for each code index, the file offset of {u32 word count, the words} and of
// the text (0: none). Anything leading outside the file is left out.
void TakeDebugSymbols(CCode* unit) {
  const GameDebugTables& t = g_GameData.debug;
  const DataImage& image = g_GameData.debugImage;
  if (!image.data || unit->index < 0) return;
  const uint32_t i = static_cast<uint32_t>(unit->index);
  uint32_t count = 0, at = 0, words = 0;
  // Offsets follow the count, so index 2 is read at byte 12 of the table. The successful read at
  // `at` proves four bytes are there, which keeps image.size - at - 4 from wrapping. An odd word
  // count is refused.
  if (t.dbgi.U32(image, 0, &count) && i < count && t.dbgi.U32(image, 4 + 4 * i, &at) && at != 0 &&
      image.U32(at, &words) && words % 2 == 0 && words <= (image.size - at - 4) / 4) {
    unit->lineTable = new VMBuffer();
    unit->lineTable->size = static_cast<int32_t>(words * 4);
    // Points into the debug image without copying, so the image must outlive the unit.
    unit->lineTable->code = image.data + at + 4;
  }
  const char* text = nullptr;
  if (t.scpt.U32(image, 0, &count) && i < count && t.scpt.U32(image, 4 + 4 * i, &at) && at != 0 &&
      image.String(at, &text))
    unit->source = text;
}

}  // namespace

// The bytes behind `code` are not freed here, since they lie inside a loaded image; only the
// decode hook has something to release.
VMBuffer::~VMBuffer() {
  if (releaseDecode) releaseDecode(this);
}

// Native mode takes a row from the game code table, otherwise the unit is filled from the data
// file's code entry. When neither is found the unit is still made, listed and marked ready, and
// running it does nothing.
CCode::CCode(int32_t codeIndex, int flag) : index(codeIndex) {
  if (g_CodeRun.nativeCode) {
    nativeRow = GameCodeTable_Row(g_CodeRun.gameCodeTable, codeIndex);
    if (nativeRow && nativeRow->name) name = nativeRow->name;
  } else {
    CodeEntryInfo e;
    if (Code_Entry(codeIndex, &e)) {
      code = new VMBuffer();
      code->size = static_cast<int32_t>(e.length);
      code->locals = e.locals;
      code->argumentWord = e.argumentWord;
      code->code = g_GameData.image.data + e.bytecodeOffset;
      localsCount = e.locals;
      // The low 13 bits are the count and the rest are flags: 0x2003 means 3 arguments and flag
      // value 1.
      argumentCount = e.argumentWord & 0x1fff;
      argumentFlags = e.argumentWord >> 13;
      parentOffset = static_cast<int32_t>(e.parentOffset);
      code->entry = parentOffset;
      name = e.name ? e.name : "";
      debugName = name;
      TakeDebugSymbols(this);
    }
  }
  displayName = debugName;
  ready = true;
  kind = flag == 1 ? 2 : 1;
  if (index >= 0) {
    // New units go in at the head, so the list runs from newest to oldest.
    next = g_CodeRun.listHead;
    g_CodeRun.listHead = this;
    ++g_CodeRun.listCount;
  } else {
    unlisted = 1;
  }
}

CCode::~CCode() {
  if (!unlisted) {
    // Walking the links rather than the units lets the head be removed like any other unit.
    for (CCode** p = &g_CodeRun.listHead; *p; p = &(*p)->next)
      if (*p == this) {
        *p = next;
        --g_CodeRun.listCount;
        break;
      }
  }
  RValue_Free(&constant);
  delete code;
  delete lineTable;
}

CCode* Code_ListHead() { return g_CodeRun.listHead; }
int Code_ListCount() { return g_CodeRun.listCount; }

int Code_Add(int32_t codeIndex, int flag) {
  if (g_CodeRun.table.capacity() == g_CodeRun.table.size()) {
    size_t cap = g_CodeRun.table.capacity();
    // The first reservation fits every code entry; later ones grow by half, rounded up so that a
    // capacity of 1 still becomes 2.
    size_t grown = cap == 0 ? static_cast<size_t>(std::max(1, Code_EntryCount())) : (cap * 3 + 1) / 2;
    g_CodeRun.table.reserve(grown);
  }
  const bool hasCode = g_CodeRun.nativeCode || Code_EntryCount() > 0;
  // An empty slot is stored when there is nothing to build, so the returned position is valid
  // either way and Code_Get answers nullptr for it.
  g_CodeRun.table.push_back(hasCode && codeIndex != -1 ? new CCode(codeIndex, flag) : nullptr);
  return static_cast<int>(g_CodeRun.table.size() - 1);
}

CCode* Code_Get(int position) {
  if (position < 0 || static_cast<size_t>(position) >= g_CodeRun.table.size()) return nullptr;
  return g_CodeRun.table[static_cast<size_t>(position)];
}

int Code_TableCount() { return static_cast<int>(g_CodeRun.table.size()); }

void Code_TableFree() {
  // Each destructor unlinks its unit from the list and leaves this table alone, so the loop is not
  // disturbed. Positions handed out before are void afterwards.
  for (CCode* c : g_CodeRun.table) delete c;
  g_CodeRun.table.clear();
  g_CodeRun.table.shrink_to_fit();
}

// False means only that bytecode ended with the error flag set. A null unit, execution switched
// off or a unit without code counts as success, and native rows return true whatever the flag
// holds.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag) {
  if (!g_CodeRun.execution || !code) return true;
  g_Error.errorFlag = false;
  ProfileScope section(PROFILE_CODE, code->index);
  if (code->kind == 1 || code->kind == 2) {
    if (const GameCodeRow* row = code->nativeRow) {
      if (row->code) {
        row->code(self, other);
      } else if (row->script) {
        // A script row reached as a plain unit: run it without arguments.
        RValue scratch;
        // The script needs somewhere to put its value, so the scratch one stands in when the
        // caller wants no result.
        row->script(self, other, result ? *result : scratch, 0, nullptr);
        RValue_Free(&scratch);
      }
    } else if (code->code && code->code->size > 0) {
      g_Error.errorFlag = false;
      Gamedata_GetServices().runBytecode(code, self, other, result, g_CodeRun.ArgumentCount(), g_CodeRun.Arguments());
      return !g_Error.errorFlag;
    }
  } else if (code->kind == 3 && result) {
    // The old value is released first, or the copy would overwrite it while it still held its
    // memory.
    RValue_Free(result);
    RValue_Copy(result, &code->constant);
  }
  return true;
}

bool Code_ExecuteReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag) {
  bool ok = Code_Execute(self, other, code, result, flag);
  if (!ok) {
    Error_Report(g_CodeRun.pendingError.c_str(), false);
    // Cleared once reported, so the failure does not leak into whatever runs next.
    g_Error.errorFlag = false;
  }
  return ok;
}

// Unlike Code_ExecuteReport, this reports nothing and leaves the error flag set. Callers should
// test the return value, since a unit may itself produce the text "ERROR".
bool Code_ExecuteErrorResult(CInstance* self, CInstance* other, CCode* code, RValue* result,
                             int flag) {
  bool ok = Code_Execute(self, other, code, result, flag);
  if (!ok && result) {
    RValue_Free(result);
    RValue_MakeString(result, "ERROR");
  }
  return ok;
}

// The pointer holds only until the next Code_SetPendingError. Code_Execute does not clear the
// text, so it can outlast the failure it describes.
const char* Code_PendingError() { return g_CodeRun.pendingError.c_str(); }
void Code_SetPendingError(const std::string& text) { g_CodeRun.pendingError = text; }

// The code run's state, in a header of its own so that every reader of the code tables
// (the code and script units, the chunk readers, the interpreter) can include it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CCode;
struct GameCodeTable;
struct RValue;

// The code run's state: one instance, `g_CodeRun`; the hot paths (argument reads, script
// calls) read its fields as plain global loads.
struct CodeRunState {
  CodeRunState() = default;
  // The argument source may point at the pair kept inside: a copy would point at the
  // original's.
  CodeRunState(const CodeRunState&) = delete;
  CodeRunState& operator=(const CodeRunState&) = delete;
  // Whether code units run as the game's native functions (true in glimmerfold) or as
  // bytecode (the plain runner). Set once by main() before RunnerMain (tests set it too).
  bool nativeCode = false;
  // The game's native function table (game/function_table.cpp), set with nativeCode; null
  // in the plain runner.
  const GameCodeTable* gameCodeTable = nullptr;
  // Cleared by "-oldexec" at start-up: no code unit runs then. On at start.
  bool execution = true;
  // The arguments of the running script, read by `argument`, `argument0`.. and
  // `argument_count`: ArgumentCount() values at Arguments() (null and 0 outside a script).
  // They are read through a source: either the pair kept here (SetArguments, by
  // Script_Perform and tests) or the running interpreter context's own fields
  // (UseArgumentSource), which the interpreter changes on every call and return and moves
  // with its stack. Reading through the source means no call has to publish its arguments
  // here, and no copy can be left pointing into a stack page the interpreter has freed.
  // Whoever changes the source takes SaveArguments() first and hands it back to
  // RestoreArguments() after.
  RValue* Arguments() const { return *argsAt_; }
  int32_t ArgumentCount() const { return *countAt_; }
  void SetArguments(RValue* values, int32_t count) {
    args_ = values;
    count_ = count;
    argsAt_ = &args_;
    countAt_ = &count_;
  }
  // The arguments are now *values and *count, wherever those move, until the next
  // SetArguments, UseArgumentSource or RestoreArguments.
  void UseArgumentSource(RValue* const* values, const int32_t* count) {
    argsAt_ = values;
    countAt_ = count;
  }
  struct SavedArguments {
    RValue* values;
    int32_t count;
    RValue* const* valuesAt;
    const int32_t* countAt;
  };
  SavedArguments SaveArguments() const { return {args_, count_, argsAt_, countAt_}; }
  void RestoreArguments(const SavedArguments& saved) {
    args_ = saved.values;
    count_ = saved.count;
    argsAt_ = saved.valuesAt;
    countAt_ = saved.countAt;
  }
  // The list of all live code units, newest first, and its length: each CCode links itself
  // in when made and out when deleted.
  CCode* listHead = nullptr;
  int listCount = 0;
  // The code table: the units the loaders added (Code_Add), by position; Code_TableFree
  // deletes them.
  std::vector<CCode*> table;
  // The text of the last error of a bytecode run (Code_SetPendingError, the interpreter).
  std::string pendingError;

 private:
  RValue* args_ = nullptr;
  int32_t count_ = 0;
  RValue* const* argsAt_ = &args_;
  const int32_t* countAt_ = &count_;
};
extern CodeRunState g_CodeRun;

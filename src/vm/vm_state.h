// The interpreter's state: one instance, g_VM (vm_exec.cpp). Internal to src/vm; the
// interpreter runs on the main thread only, so nothing in it needs a lock. Kept light
// (forward declarations only): vm_memory.cpp includes it beside the pool header.
#pragma once
#include <cstdint>

class VXObjectBase;
struct BuiltinFunctionRow;
struct RValue;
struct VMExec;

// One slot of the string item table (vm_string_items.h).
struct VMStringSlot {
  uintptr_t word;   // live: the record (| kVMStringBorrowed); free: (next free << 1) | 1
  uint64_t serial;  // when the live handle was made
};

// The string item table behind VMStr_*.
struct VMStringTable {
  VMStringSlot* slots = nullptr;  // the block
  uint32_t capacity = 0;   // slots in the block; slot 0 (the null string) is never handed out
  uint32_t firstFree = 0;  // the head of the free list; 0: none
  int32_t liveCount = 0;   // live handles
  uint64_t nextSerial = 1;  // the serial the next New stamps its slot with
};

// The exception handler the last search found: the context that resumes and where its
// value stack continues.
struct VMHandlerTarget {
  VMExec* context = nullptr;  // null: no handler
  uint8_t* resume = nullptr;   // the frame the catch code runs in
};

// A run's or a call's own locals come from these spares (see RunLocals_Create).
constexpr int kVMSpareLocals = 32;

struct VMState {
  VMExec* current = nullptr;                          // the innermost context running
  const BuiltinFunctionRow* currentBuiltin = nullptr;  // the builtin a call instruction is in
  uint32_t branchCount = 0;  // every executed branch adds 1: every 4096th lets the window answer
  VMStringTable strings;     // the string items of every run
  // A value stack may grow to this (VM_SetStackLimit); g_VM starts at the largest allowed.
  int32_t stackLimit = 0;
  bool poolReady = false;  // the stack page pool has been set up
  // How a call instruction reaches a package function (a VMExtensionCall; g_VM starts with
  // the extension layer's call).
  void (*extensionCall)(int32_t index, RValue* result, int argc, RValue* args) = nullptr;
  VMHandlerTarget handler;  // where the last handler search leaves the throw
  VXObjectBase* spareLocals[kVMSpareLocals] = {};  // cleared locals objects kept for reuse
  int spareLocalsCount = 0;                        // how many spareLocals holds
  // The stack page of the last run that ended, for the next one (runs come and go many
  // times a frame); whoever frees it later finds out whether it is the pool's.
  uint8_t* sparePage = nullptr;
  bool plainDecode = false;      // decode without fast forms and fused runs (VM_SetPlainDecode)
  bool ignoreBadRefs = false;    // bad references read as undefined (VM_SetIgnoreBadRefs)
};

extern VMState g_VM;

// Tools for people: listings of code blocks, line tables and source lines, and the script
// call stack (`debug_get_callstack`, crash reports, error reports).
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/variables.h"
#include "gamedata/code.h"
#include "gamedata/game_data.h"
#include "vm/vm_internal.h"


namespace {

// Printf-style append that every formatted part of a listing line goes through. The format
// attribute lets the compiler check arguments against the format string.
void AppendF(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* fmt, ...) {
  char scratch[4096];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(scratch, sizeof scratch, fmt, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, not what fitted, so the count is
  // capped at 4095 before copying. A 5000-character string operand therefore loses its tail,
  // closing quote included. Zero or a negative error result appends nothing.
  if (n > 0) out.append(scratch, static_cast<size_t>(std::min(n, static_cast<int>(sizeof scratch) - 1)));
}

// Pads the field that began at `start` to `width` characters; a field already that wide gets no
// separator.
void PadTo(std::string& out, size_t start, size_t width) {
  const size_t used = out.size() - start;
  if (used < width) out.append(width - used, ' ');
}

}  // namespace

// Pairs such as 0x80/0xc0, 0x05/0x45 and 0x99/0xd9 differ only in bit 0x40. The two call forms
// share one name, so the listing tells them apart only by the raw bytes.
const char* VM_Mnemonic(uint32_t opcodeByte) {
  switch (opcodeByte & 0xff) {
    case 0x80: return "pushv";
    case 0xc0: return "push";
    case 0xc1: return "push.l";
    case 0xc2: return "push.g";
    case 0xc3: return "push.b";
    case 0x84: return "push.i";
    case 0x05: return "popv";
    case 0x45: return "pop";
    case 0x86: return "dup";
    case 0x07: return "conv";
    case 0x08: return "mul";
    case 0x09: return "div";
    case 0x0a: return "rem";
    case 0x0b: return "mod";
    case 0x0c: return "add";
    case 0x0d: return "sub";
    case 0x0e: return "and";
    case 0x0f: return "or";
    case 0x10: return "xor";
    case 0x11: return "neg";
    case 0x12: return "not";
    case 0x13: return "shl";
    case 0x14: return "shr";
    case 0x15: return "set";
    case 0xb6: return "b";
    case 0xb7: return "bt";
    case 0xb8: return "bf";
    case 0x99:
    case 0xd9: return "call";
    case 0xba: return "pushenv";
    case 0xbb: return "popenv";
    case 0x9c: return "ret";
    case 0x9d: return "exit";
    case 0x9e: return "popz";
    case 0xff: return "break";
    default: return "unknown";
  }
}

const char* VM_TypeSuffix(uint32_t type) {
  // Indexed by the low four bits of the type, so the mask keeps every lookup inside the 16
  // entries. Types 10 to 14 print no suffix.
  static const char* const kSuffix[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                          ".~", ".u", "",   "",   "",   "",   "",   ".e"};
  return kSuffix[type & 0xf];
}

std::string VM_DisassembleLine(const char* codeName, const uint8_t* code, int32_t size, int32_t offset,
                               int32_t* lengthOut) {
  std::string out;
  // Reads a whole word, so the caller must guarantee at least four bytes at `offset`;
  // VM_Disassemble does so in its loop condition.
  const uint32_t word = LoadU(code + offset);
  const uint32_t opcode = VM_Opcode(word);
  const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
  const bool extra = (word & 0x40000000u) != 0;
  int32_t length = 4 + (extra ? VM_OperandSize(word) : 0);
  // A damaged block's last instruction is listed with the bytes it really has.
  if (length > size - offset) length = size - offset;
  if (lengthOut) *lengthOut = length;

  AppendF(out, "[%08x] %08x : ", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code + offset)),
          static_cast<uint32_t>(offset));
  size_t column = out.size();
  for (int32_t i = 0; i < length; ++i) AppendF(out, "%02x", code[offset + i]);
  // Twelve bytes, a word plus an eight-byte operand, make 24 hex digits, so a width of 25 still
  // leaves one blank before the mnemonic.
  PadTo(out, column, 25);

  column = out.size();
  out += VM_Mnemonic(opcode);
  size_t counted = out.size() - column;
  // Bits 0x80 and 0x20 choose the suffixes: 0x80 alone shows one type (push, call, ret), neither
  // bit shows both (conv, add, pop), and 0x20 shows none (the branches). Each suffix is counted as
  // two columns whatever its real length, so "conv.i.v" counts as 8 and gets two blanks.
  if ((opcode & 0x80) && !(opcode & 0x20)) {
    out += VM_TypeSuffix(t1);
    counted += 2;
  } else if (!(opcode & 0x80) && !(opcode & 0x20)) {
    out += VM_TypeSuffix(t1);
    out += VM_TypeSuffix(t2);
    counted += 4;
  }
  if (counted < 10) out.append(10 - counted, ' ');

  const uint8_t* operand = code + offset + 4;
  // True only when the operand is present in full. After the clamp above, a cut-off operand fails
  // the equality and is never loaded, leaving just its bytes in the listing.
  const bool hasOperand = extra && length > 4 && length == 4 + VM_OperandSize(word);
  // Types with an operand size of zero are let in too, because the enum case takes its value from
  // the instruction word rather than from `operand`.
  if (extra && (hasOperand || VM_OperandSize(word) == 0)) {
    switch (t1) {
      case VMT_DOUBLE: AppendF(out, "%f", LoadD(operand)); break;
      case VMT_FLOAT: AppendF(out, "%f", static_cast<double>(LoadF(operand))); break;
      case VMT_INT: {
        const int32_t v = LoadI(operand);
        // Only the 0xd9 form with an id below the script base is looked up as a builtin. Other
        // integers, script ids and ids without a row print as plain numbers.
        const BuiltinFunctionRow* row = opcode == 0xd9 && v < FUNCTION_ID_SCRIPT_BASE ? Function_Row(v) : nullptr;
        if (row) {
          AppendF(out, "%s", row->name ? row->name : "");
        } else {
          AppendF(out, "%d", v);
        }
        break;
      }
      case VMT_LONG: AppendF(out, "%lld", static_cast<long long>(LoadL(operand))); break;
      case VMT_BOOL: out += LoadI(operand) == 1 ? "true" : "false"; break;
      case VMT_VAR: {
        const uint32_t ref = LoadU(operand);
        // The reference word packs flags above a 28-bit variable id. With 0x60000012, bit
        // 0x20000000 allows the name lookup, bit 0x40000000 moves the target into the instance
        // range, and the id is 0x12.
        if (ref & 0x20000000u) {
          int32_t target = VM_Immediate(word);
          if (ref & 0x40000000u) target += TARGET_INSTANCE_BASE;
          const char* name = Code_Variable_GetName(codeName, target, static_cast<int32_t>(ref & 0x0fffffffu));
          AppendF(out, "$%s$", name ? name : "");
        } else {
          out += "$unknown$";
        }
        break;
      }
      case VMT_STRING: {
        const int32_t s = LoadI(operand);
        const char* text = GameData_String(s);
        if (text) {
          AppendF(out, "\"%s\"", text);
        } else {
          AppendF(out, "<string %d missing>", s);
        }
        break;
      }
      case VMT_DEBUG_STRING: out += "<debugger string>"; break;
      case VMT_ENUM: AppendF(out, "%d", VM_Immediate(word)); break;
      default: break;
    }
  } else if (!extra && (opcode & 0x20)) {
    // Branch distances are in words and count from the branch itself, not from the next
    // instruction: 3 words at offset 0x20 prints 0x0000002c.
    AppendF(out, "0x%08x", static_cast<uint32_t>(offset + VM_BranchWords(word) * 4));
  }
  return out;
}

void VM_Disassemble(const char* codeName, const VMBuffer* buffer, tagIConsole* console) {
  if (!buffer || !buffer->code || !console) return;
  // Fewer than four bytes left at the end cannot hold an instruction word and are not listed.
  for (int32_t at = 0; at + 4 <= buffer->size;) {
    int32_t length = 4;
    std::string line = VM_DisassembleLine(codeName, buffer->code, buffer->size, at, &length);
    // The line goes through "%s" because string operands may contain percent signs.
    console->Output("%s\n", line.c_str());
    at += length;
  }
}

// ---- line tables ----------------------------------------------------------------------------------
const VMLineEntry* VM_FindLineEntry(const VMBuffer* lineTable, int32_t offset) {
  // Finds the last entry whose offset is at or before `offset`. With entries at 0, 12 and 40,
  // offset 20 yields the one at 12. An offset before the first entry, or a table too small for one
  // entry, yields null.
  if (!lineTable || !lineTable->code || lineTable->size < static_cast<int32_t>(sizeof(VMLineEntry))) return nullptr;
  const VMLineEntry* entries = reinterpret_cast<const VMLineEntry*>(lineTable->code);
  const int32_t count = lineTable->size / static_cast<int32_t>(sizeof(VMLineEntry));
  const VMLineEntry* found = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    VMLineEntry e;
    // Copied out before reading, so the raw table bytes need not be aligned for VMLineEntry.
    std::memcpy(&e, entries + i, sizeof e);
    // Stopping here relies on the entries being sorted by ascending offset.
    if (e.offset > offset) break;
    found = entries + i;
  }
  return found;
}

namespace {

// Byte length of a UTF-8 sequence, judged by its lead byte. A stray continuation or invalid byte
// counts as one, so scans always move forward.
size_t CodePointLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  if ((lead & 0xf8) == 0xf0) return 4;
  return 1;
}

// Advances over up to n code points without leaving the text.
size_t SkipCodePoints(const char* text, size_t length, size_t at, size_t n) {
  for (size_t k = 0; k < n && at < length; ++k) at = std::min(length, at + CodePointLength(static_cast<unsigned char>(text[at])));
  return at;
}

}  // namespace

// Turns the entry's position, a count of code points into `source`, into a 1-based line number, or
// -1 without usable input. `name` is cleared first and stays empty unless a #line directive is
// met, which is how VM_ErrorFrame knows to fall back to the unit name.
int32_t VM_LineFromDirective(const VMLineEntry* entry, const char* source, std::string* name) {
  if (name) name->clear();
  if (!entry || !source) return -1;
  VMLineEntry e;
  std::memcpy(&e, entry, sizeof e);
  if (e.position < 0) return -1;
  const size_t length = std::strlen(source);
  size_t n = static_cast<size_t>(e.position);
  if (n > length) n = length ? length - 1 : 0;
  int32_t newlines = 0;
  size_t at = 0;
  for (size_t k = 0; k < n && at < length; ++k) {
    const char c = source[at];
    at = SkipCodePoints(source, length, at, 1);
    if (c != '\n') continue;
    // A directive line starts right after the newline.
    if (std::strncmp(source + at, "#line ", 6) == 0) {
      size_t p = at + 6;
      const size_t nameStart = p;
      while (p < length && source[p] != ' ' && source[p] != '\t' && source[p] != '\n' && source[p] != '\r') ++p;
      if (name) name->assign(source + nameStart, p - nameStart);
      while (p < length && (source[p] == ' ' || source[p] == '\t')) ++p;
      const int32_t number = static_cast<int32_t>(std::strtol(source + p, nullptr, 10));
      return newlines + number - 1;
    }
    ++newlines;
  }
  return newlines + 1;
}

// Returns the text of the physical line holding the entry's position; #line directives play no
// part here.
std::string VM_GetSourceLine(const VMLineEntry* entry, const char* source) {
  if (!entry || !source) return "<unknown source line>";
  VMLineEntry e;
  std::memcpy(&e, entry, sizeof e);
  const size_t length = std::strlen(source);
  size_t points = 0;
  // Positions count code points, so the clamp needs the number of code points, not the byte
  // length. A position past the end then lands on the last character.
  for (size_t at = 0; at < length; at = SkipCodePoints(source, length, at, 1)) ++points;
  size_t n = e.position < 0 ? 0 : static_cast<size_t>(e.position);
  if (points && n > points - 1) n = points - 1;
  size_t at = 0, lineStart = 0;
  for (size_t k = 0; k < n && at < length; ++k) {
    const char c = source[at];
    at = SkipCodePoints(source, length, at, 1);
    if (c == '\n') lineStart = at;
  }
  size_t end = lineStart;
  while (end < length && source[end] != '\n') {
    const size_t next = SkipCodePoints(source, length, end, 1);
    // The limit is 255 bytes, cut only between characters: a three-byte character starting at byte
    // 254 would end at 257 and is dropped whole.
    if (next - lineStart > 255) break;
    end = next;
  }
  return std::string(source + lineStart, end - lineStart);
}

// ---- the call stack ---------------------------------------------------------------------------------
std::vector<std::string> VM_CallStack() {
  std::vector<std::string> out;
  for (const StackTraceNode* n = g_StackTraceHead; n; n = n->previous) {
    std::string line = n->name ? n->name : "";
    if (n->line >= 0) line += ":" + std::to_string(n->line + 1);
    out.push_back(std::move(line));
  }
  return out;
}

std::string VM_CurrentBuiltinName() {
  return g_VM.currentBuiltin && g_VM.currentBuiltin->name ? g_VM.currentBuiltin->name : "";
}

// Returns false and leaves `out` untouched when no code is executing. Without a line table or
// source, only codeName and hasLineTable are set, so check the flag before reading the other
// fields.
bool VM_ErrorFrame(ErrorVMFrame* out) {
  const VMExec* vm = g_VM.current;
  if (!vm) return false;
  // `out` receives pointers into these strings, so they must outlive the call. The next call that
  // finds line information overwrites them; copy the text to keep it longer.
  static std::string sourceName, sourceLine;
  out->codeName = VM_UnitName(vm);
  const char* source = VM_UnitSource(vm);
  const VMLineEntry* entry = VM_FindLineEntry(VM_UnitLines(vm), vm->currentOffset);
  out->hasLineTable = entry != nullptr && source != nullptr;
  if (out->hasLineTable) {
    out->line = VM_LineFromDirective(entry, source, &sourceName);
    sourceLine = VM_GetSourceLine(entry, source);
    out->sourceName = sourceName.empty() ? VM_UnitName(vm) : sourceName.c_str();
    out->sourceLine = sourceLine.c_str();
  }
  return true;
}

namespace {

void F_DebugGetCallstack(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // Two frames give a three-element array: both strings in VM_CallStack order, then the number 0.
  const std::vector<std::string> lines = VM_CallStack();
  RValue_Free(&Result);
  RValue_MakeArray(&Result);
  const int32_t count = static_cast<int32_t>(lines.size());
  // Zero-filled first: the element after the last frame stays the number 0.
  for (int32_t i = count; i >= 0; --i) {
    RValue* e = RValue_ElementPtrForWrite(&Result, i);
    if (!e) continue;
    RValue_Free(e);
    if (i < count) {
      RValue_MakeString(e, lines[static_cast<size_t>(i)].c_str());
    } else {
      RValue_MakeReal(e, 0.0);
    }
  }
}

}  // namespace

void VM_RegisterBuiltins() { Function_Add("debug_get_callstack", F_DebugGetCallstack, 0); }

// The bytecode assembler (see assembler.h for the syntax).
#include "datafile/assembler.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "datafile/writer.h"

namespace datafile {

namespace {

// One row per instruction name. The name may itself hold a dot (push.i), so Assemble matches it as
// a prefix and reads the rest as type suffixes. The opcode is the top byte of the instruction
// word: its low five bits pick the case in Assemble, 0x80 and 0x20 decide the number of suffixes,
// and 0x40 says that an operand follows the word.
struct Mnemonic {
  const char* name;
  uint8_t opcode;
};

// Longest names first so "push.i" is tried before "push".
const Mnemonic kMnemonics[] = {
    {"pushenv", 0xba}, {"push.l", 0xc1}, {"push.g", 0xc2}, {"push.b", 0xc3}, {"push.i", 0x84}, {"popenv", 0xbb},
    {"pushv", 0x80},   {"break", 0xff},  {"push", 0xc0},   {"popv", 0x05},   {"popz", 0x9e},   {"conv", 0x07},
    {"call", 0xd9},    {"exit", 0x9d},   {"pop", 0x45},    {"dup", 0x86},    {"mul", 0x08},    {"div", 0x09},
    {"rem", 0x0a},     {"mod", 0x0b},    {"add", 0x0c},    {"sub", 0x0d},    {"and", 0x0e},    {"xor", 0x10},
    {"neg", 0x11},     {"not", 0x12},    {"shl", 0x13},    {"shr", 0x14},    {"set", 0x15},    {"ret", 0x9c},
    {"or", 0x0f},      {"bt", 0xb7},     {"bf", 0xb8},     {"b", 0xb6},
};

// Gives the four-bit type code that goes into the instruction word, or -1 for an unknown suffix,
// which makes Assemble reject the mnemonic it was trying.
int TypeOfSuffix(const std::string& s) {
  static const std::map<std::string, int> kTypes = {{"d", 0}, {"f", 1}, {"i", 2}, {"l", 3}, {"b", 4},
                                                    {"v", 5}, {"s", 6}, {"ds", 7}, {"~", 8}, {"u", 9}, {"e", 15}};
  auto it = kTypes.find(s);
  return it == kTypes.end() ? -1 : it->second;
}

// How many type suffixes the listing prints for an opcode byte.
int SuffixCount(uint8_t opcode) {
  // Bit 0x20 is set for the branches, pushenv, popenv and break, whose words carry a distance or a
  // kind where the others carry types.
  if (opcode & 0x20) return 0;
  return (opcode & 0x80) ? 1 : 2;
}

// Empty parts are kept: "i.v" gives {"i", "v"}, but "i." gives {"i", ""}, and since "" is no type,
// add.i. is refused instead of being read as add.i.
std::vector<std::string> SplitDots(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Tokens of one line: words, and quoted strings kept whole (with their quotes).
std::vector<std::string> Tokens(const std::string& line, std::string* error) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // A semicolon starts a comment only here, between tokens or at the end of a word; inside a
    // quoted string the loop below takes it as text.
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      ++i;
      continue;
    }
    if (c == '"') {
      // The quotes stay on the token so that push.s can tell a text from a #index, and so that a
      // text ending in a colon is not taken for a label.
      std::string s = "\"";
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char e = line[++i];
          // Only n and t are translated; a backslash before anything else yields that character,
          // which is how a quote or a backslash gets into a string.
          s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          s += line[i];
        }
        ++i;
      }
      if (i >= line.size()) {
        *error = "unterminated string";
        return {};
      }
      ++i;
      out.push_back(s + "\"");
      continue;
    }
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != ';' && line[j] != ',') ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Accepts a string only if all of it is a number that fits a signed 64-bit integer. Base 0 lets
// the prefix choose: 0x10 is 16 and 010 is 8. If nothing converts, end stays at the first
// character, so words such as "exit" fail the *end test; callers use that to tell numbers from
// names.
bool ParseInt(const std::string& s, int64_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (*end || errno) return false;
  *out = v;
  return true;
}

// One encoded instruction waiting for the second pass. An empty label means the word is final; the
// source line is kept so that an unknown label can still be reported where it was used.
struct Instruction {
  uint32_t word = 0;
  std::vector<uint8_t> operand;
  std::string label;  // branch target still to resolve
  int line = 0;
};

// Writes the low byte first whatever the host's byte order: 0x84020005 becomes 05 00 02 84.
void PutU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& v, uint64_t x) {
  for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// The named targets are negative numbers that travel in the instruction's 16-bit immediate;
// ParseVariable also takes a plain number from -32768 to 32767 in their place.
const std::map<std::string, int32_t>& Targets() {
  static const std::map<std::string, int32_t> t = {{"self", -1},    {"other", -2}, {"all", -3},
                                                  {"noone", -4},   {"global", -5}, {"builtin", -6},
                                                  {"local", -7},   {"localorself", -8}, {"value", -9},
                                                  {"indexed", -10}, {"scope", -11}, {"unset", -14},
                                                  {"chain", -12},  {"argument", -13}};
  return t;
}

// <target>.<slot>[]: the reference word and the immediate (the target).
bool ParseVariable(const std::string& text, uint32_t* ref, int32_t* immediate, std::string* error) {
  std::string s = text;
  bool indexed = false;
  // The size test keeps the subtraction from wrapping on short text; a bare "[]" falls through and
  // is refused for having no dot.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "[]") == 0) {
    indexed = true;
    s.resize(s.size() - 2);
  }
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos) {
    *error = "a variable is <target>.<slot>: " + text;
    return false;
  }
  const std::string target = s.substr(0, dot), slot = s.substr(dot + 1);
  int64_t id = 0;
  // Rows written with # keep their number and must stay below 100000, while plain slots are moved
  // up by 100000, so the two ranges cannot meet. argument.#1 gives 1 and local.1 gives 100001.
  if (!slot.empty() && slot[0] == '#') {
    if (!ParseInt(slot.substr(1), &id) || id < 0 || id >= 100000) {
      *error = "bad builtin variable row: " + slot;
      return false;
    }
  } else {
    // The bound keeps the id, once 100000 is added, within the low 28 bits, clear of the flag bits
    // set below.
    if (!ParseInt(slot, &id) || id < 0 || id >= 0x0fffffff - 100000) {
      *error = "bad variable slot: " + slot;
      return false;
    }
    id += 100000;
  }
  uint32_t r = static_cast<uint32_t>(id);
  // The top bit means no index, so the [] form leaves it clear. stack.0 gives 0x800186a0, and
  // local.0, with bit 29 added below, gives 0xa00186a0.
  if (!indexed) r |= 0x80000000u;
  *immediate = 0;
  if (target == "stack") {
    // The target comes from the stack: bit 29 stays clear.
  } else {
    auto it = Targets().find(target);
    int64_t t = 0;
    if (it != Targets().end()) {
      t = it->second;
    } else if (!ParseInt(target, &t) || t < -32768 || t > 32767) {
      *error = "unknown variable target: " + target;
      return false;
    }
    *immediate = static_cast<int32_t>(t);
    r |= 0x20000000u;
  }
  *ref = r;
  return true;
}

// Returns the comparison code for a name or for a plain number from 0 to 15, the range that fits
// its four bits in the word; -1 means neither.
int CompareKind(const std::string& s) {
  static const std::map<std::string, int> k = {{"lt", 1}, {"le", 2}, {"eq", 3}, {"ne", 4}, {"ge", 5}, {"gt", 6}};
  auto it = k.find(s);
  if (it != k.end()) return it->second;
  int64_t v;
  return ParseInt(s, &v) && v >= 0 && v <= 15 ? static_cast<int>(v) : -1;
}

}  // namespace

// Works in two passes. The first encodes each line and notes the byte offset of each label; the
// second fills in branch distances, since a branch may name a label further down, and writes the
// bytes. *code is left alone until the first pass succeeds, and an unknown label is found only
// while writing, so its content counts only when this returns true.
bool Assembler::Assemble(const std::string& text, std::vector<uint8_t>* code, std::string* errorOut,
                         std::vector<FunctionReference>* references) const {
  if (references) references->clear();
  std::vector<Instruction> program;
  std::map<std::string, int32_t> labels;  // label -> byte offset
  int32_t offset = 0;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  std::string error;
  // Returns false so that callers can write return fail(...). The message uses the current lineNo,
  // and errorOut may be null.
  auto fail = [&](const std::string& what) {
    if (errorOut) *errorOut = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };

  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<std::string> tok = Tokens(line, &error);
    if (!error.empty()) return fail(error);
    // A line may open with several labels, followed or not by an instruction; they all get the
    // offset of the next instruction, or of the end of the code if none follows.
    while (!tok.empty() && tok[0].size() > 1 && tok[0].back() == ':') {
      const std::string name = tok[0].substr(0, tok[0].size() - 1);
      if (labels.count(name)) return fail("label defined twice: " + name);
      labels[name] = offset;
      tok.erase(tok.begin());
    }
    if (tok.empty()) continue;

    Instruction ins;
    ins.line = lineNo;
    // A raw word goes out as given, cut to 32 bits, with no check that it is an instruction. It
    // counts four bytes, so labels after it stay right.
    if (tok[0] == ".word") {
      int64_t v;
      if (tok.size() != 2 || !ParseInt(tok[1], &v)) return fail(".word takes one number");
      ins.word = static_cast<uint32_t>(v);
      program.push_back(ins);
      offset += 4;
      continue;
    }

    // The mnemonic and exactly the suffixes its listing form carries.
    const Mnemonic* m = nullptr;
    std::vector<int> types;
    for (const Mnemonic& cand : kMnemonics) {
      const size_t n = std::strlen(cand.name);
      if (tok[0].compare(0, n, cand.name) != 0) continue;
      std::vector<int> ts;
      if (tok[0].size() > n) {
        if (tok[0][n] != '.') continue;
        bool ok = true;
        for (const std::string& s : SplitDots(tok[0].substr(n + 1))) {
          const int t = TypeOfSuffix(s);
          if (t < 0) ok = false;
          ts.push_back(t);
        }
        if (!ok) continue;
      }
      // The suffix count settles names that share a prefix. For "push.i 100001" the row push.i has
      // no suffix left where one is needed, so the search goes on to push with type i and a 32-bit
      // operand; "push.i.i 5" matches push.i and keeps its number in the word.
      if (static_cast<int>(ts.size()) != SuffixCount(cand.opcode)) continue;
      m = &cand;
      types = ts;
      break;
    }
    if (!m) return fail("unknown instruction: " + tok[0]);
    uint8_t opcode = m->opcode;
    const uint32_t t1 = types.size() > 0 ? static_cast<uint32_t>(types[0]) : 0;
    const uint32_t t2 = types.size() > 1 ? static_cast<uint32_t>(types[1]) : 0;
    const std::vector<std::string> args(tok.begin() + 1, tok.end());
    int32_t immediate = 0;
    uint32_t sub = 0;
    // Dropping the top three bits brings forms together: push (0xc0) and pushv (0x80) both give 0,
    // pop (0x45) and popv (0x05) both give 5.
    const uint8_t slot = opcode & 0x1f;

    auto needArgs = [&](size_t n) {
      if (args.size() != n) {
        error = std::string(m->name) + " takes " + std::to_string(n) + " operand(s)";
        return false;
      }
      return true;
    };

    if (opcode & 0x20) {
      // Branches, with-statements and break words.
      if (opcode == 0xff) {
        int64_t v = 0;
        if (!args.empty() && (!ParseInt(args[0], &v) || v < -32768 || v > 32767)) return fail("bad break kind");
        // The kind is a signed 16-bit number in the low half: break -1 gives 0xff00ffff. Without
        // an operand it is 0.
        ins.word = 0xff000000u | (static_cast<uint32_t>(v) & 0xffff);
      } else if (opcode == 0xbb && args.size() == 1 && args[0] == "exit") {
        // This form has no destination. It sets bit 23, which the 23-bit distance below never
        // reaches, so it cannot equal a popenv that has one.
        ins.word = 0xbbu << 24 | 0xf0u << 16;
      } else {
        if (!needArgs(1)) return fail(error);
        int64_t words;
        // A number is taken as a distance in words before labels are considered, so a label made
        // only of digits cannot be branched to.
        if (ParseInt(args[0], &words)) {
          ins.word = static_cast<uint32_t>(opcode) << 24 | (static_cast<uint32_t>(words) & 0x7fffff);
        } else {
          ins.word = static_cast<uint32_t>(opcode) << 24;
          ins.label = args[0];
        }
      }
      program.push_back(ins);
      offset += 4;
      continue;
    }

    switch (slot) {
      case 0x00:  // push / pushv
        if (t1 == 5) {
          if (!needArgs(1)) return fail(error);
          uint32_t ref;
          if (!ParseVariable(args[0], &ref, &immediate, &error)) return fail(error);
          PutU32(ins.operand, ref);
          opcode = 0xc0;
        } else if (t1 == 15) {
          int64_t v;
          if (!needArgs(1) || !ParseInt(args[0], &v) || v < -32768 || v > 32767) return fail("push.e takes a 16-bit number");
          immediate = static_cast<int32_t>(v);
        } else {
          if (!needArgs(1)) return fail(error);
          opcode = 0xc0;
          const std::string& a = args[0];
          if (t1 == 0) {
            char* end = nullptr;
            const double d = std::strtod(a.c_str(), &end);
            if (*end) return fail("bad number: " + a);
            uint64_t bits;
            // Copies the bits of the double unchanged: 2.5 is 0x4004000000000000, written as eight
            // bytes with the low half first.
            std::memcpy(&bits, &d, 8);
            PutU64(ins.operand, bits);
          } else if (t1 == 1) {
            char* end = nullptr;
            const float f = std::strtof(a.c_str(), &end);
            if (*end) return fail("bad number: " + a);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            PutU32(ins.operand, bits);
          } else if (t1 == 2 || t1 == 3) {
            int64_t v;
            // The range takes both the signed and the unsigned spelling of a 32-bit value: -1 and
            // 0xffffffff give the same operand.
            if (!ParseInt(a, &v) || (t1 == 2 && (v < INT32_MIN || v > UINT32_MAX))) return fail("bad integer: " + a);
            if (t1 == 2) {
              PutU32(ins.operand, static_cast<uint32_t>(v));
            } else {
              PutU64(ins.operand, static_cast<uint64_t>(v));
            }
          } else if (t1 == 4) {
            if (a != "true" && a != "false") return fail("push.b takes true or false");
            PutU32(ins.operand, a == "true" ? 1 : 0);
          } else if (t1 == 6) {
            int64_t index;
            if (a.size() >= 2 && a.front() == '"') {
              if (!strings) return fail("strings are not available to this assembler");
              // The callback runs during the first pass, as each line is read, so texts have
              // already been handed to it when a later line fails. The quotes kept by Tokens are
              // cut off here.
              PutU32(ins.operand, static_cast<uint32_t>(strings(a.substr(1, a.size() - 2))));
            } else if (a.size() > 1 && a[0] == '#' && ParseInt(a.substr(1), &index)) {
              PutU32(ins.operand, static_cast<uint32_t>(index));
            } else {
              return fail("push.s takes a quoted text or #index");
            }
          } else {
            return fail("push of this type takes no operand");
          }
        }
        break;
      case 0x01:
      case 0x02:
      case 0x03: {  // push.l / push.g / push.b
        if (!needArgs(1)) return fail(error);
        uint32_t ref;
        if (!ParseVariable(args[0], &ref, &immediate, &error)) return fail(error);
        PutU32(ins.operand, ref);
        break;
      }
      case 0x04: {  // push.i: the 16-bit immediate
        int64_t v;
        if (!needArgs(1) || !ParseInt(args[0], &v) || v < -32768 || v > 32767)
          return fail("push.i.i takes a 16-bit number (use push.i for larger ones)");
        immediate = static_cast<int32_t>(v);
        break;
      }
      case 0x05:  // pop
        // This form has no variable and so no operand: pop.e.d 1 is the single word 0x450f0001.
        // Only the low 16 bits of the number are kept.
        if (t1 == 15) {
          int64_t v;
          if (!needArgs(1) || !ParseInt(args[0], &v)) return fail("pop.e takes its immediate");
          immediate = static_cast<int32_t>(v & 0xffff);
        } else {
          if (!needArgs(1)) return fail(error);
          uint32_t ref;
          if (!ParseVariable(args[0], &ref, &immediate, &error)) return fail(error);
          PutU32(ins.operand, ref);
        }
        break;
      case 0x06:    // dup
      case 0x1e: {  // popz, ret, exit take at most an immediate
        int64_t v = 0;
        // The operand may be left out and counts as 0. Both spellings of a 16-bit value pass: -1
        // and 0xffff encode alike.
        if (!args.empty() && (!ParseInt(args[0], &v) || v < -32768 || v > 0xffff)) return fail("bad immediate");
        immediate = static_cast<int32_t>(v & 0xffff);
        break;
      }
      case 0x15: {  // set
        if (!needArgs(1)) return fail(error);
        const int k = CompareKind(args[0]);
        if (k < 0) return fail("bad comparison: " + args[0]);
        sub = static_cast<uint32_t>(k);
        break;
      }
      case 0x19: {  // call
        if (!needArgs(2)) return fail("call.i takes a function and an argument count");
        int64_t id, argc;
        if (!ParseInt(args[0], &id)) {
          id = functions ? functions(args[0]) : -1;
          // When the caller asked for references, an unresolved name is no error: the operand is
          // written as 0 and the name is recorded with the offset of the call's word, four bytes
          // before the operand to patch. This needs call.i, the form that has an operand.
          if (id < 0 && references && t1 == 2) {
            references->push_back({args[0], static_cast<uint32_t>(offset)});
            id = 0;
          } else if (id < 0) {
            return fail("unknown function: " + args[0]);
          }
        }
        if (!ParseInt(args[1], &argc) || argc < 0 || argc > 32767) return fail("bad argument count");
        immediate = static_cast<int32_t>(argc);
        if (t1 == 2) {
          PutU32(ins.operand, static_cast<uint32_t>(id));
        } else {
          // Other call types carry no function id, so bit 0x40 is cleared and only the argument
          // count is encoded: call.v 0 2 gives 0x99050002. The first operand must still be a
          // number or a known name.
          opcode = 0x99;
        }
        break;
      }
      default:
        // The low five bits of ret (0x9c) and exit (0x9d).
        if (slot == 0x1c || slot == 0x1d) {  // ret / exit
          if (!args.empty()) return fail(std::string(m->name) + " takes no operand");
          break;
        }
        // Arithmetic, conv, neg, not: an optional mode number.
        if (!args.empty()) {
          int64_t v;
          if (args.size() != 1 || !ParseInt(args[0], &v) || v < 0 || v > 15) return fail("bad mode");
          sub = static_cast<uint32_t>(v);
        }
        break;
    }
    // The first suffix goes to bits 16 to 19 and the second to bits 20 to 23: add.i.v is
    // 0x0c520000. The mode or comparison in bits 8 to 11 overlaps the immediate, so a case may set
    // one of them but not both; set.i.i gt gives 0x15220600.
    ins.word = static_cast<uint32_t>(opcode) << 24 | (t2 & 0xf) << 20 | (t1 & 0xf) << 16 |
               (static_cast<uint32_t>(immediate) & 0xffff) | (sub & 0xf) << 8;
    // Bit 30 announces the operand, so it must be set exactly when operand bytes follow; it turns
    // popv (0x05) into 0x45.
    if (!ins.operand.empty()) ins.word |= 0x40000000u;
    // Must grow by the same amount as at in the second pass, or the branch distances come out
    // wrong.
    offset += 4 + static_cast<int32_t>(ins.operand.size());
    program.push_back(std::move(ins));
  }

  code->clear();
  int32_t at = 0;
  for (Instruction& ins : program) {
    if (!ins.label.empty()) {
      auto it = labels.find(ins.label);
      // The first pass left lineNo at the last line; put back the branch's own line for the
      // message.
      lineNo = ins.line;
      if (it == labels.end()) return fail("unknown label: " + ins.label);
      // Distances count from the branch word itself, in words. The division is exact because words
      // and operands are multiples of four bytes. A branch at byte 4 to a label at 12 gets 2; one
      // at 8 back to 0 gets -2, stored in 23 bits as 0x7ffffe.
      const int32_t words = (it->second - at) / 4;
      ins.word |= static_cast<uint32_t>(words) & 0x7fffff;
    }
    PutU32(*code, ins.word);
    code->insert(code->end(), ins.operand.begin(), ins.operand.end());
    at += 4 + static_cast<int32_t>(ins.operand.size());
  }
  return true;
}

// Each quoted text of push.s is added to the writer, and the index it returns becomes the operand.
// The callback holds the writer by reference, so the writer must outlive the assembler and its
// copies. Function lookup is not set here; a caller that wants calls by name sets functions itself
// or passes a references list.
Assembler AssemblerFor(DataFileWriter& writer) {
  Assembler a;
  a.strings = [&writer](const std::string& s) { return static_cast<int32_t>(writer.addString(s)); };
  return a;
}

}  // namespace datafile

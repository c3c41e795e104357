// The bytecode assembler: turns assembly text into code blocks for the writer's CODE
// entries, so data files can carry their own code.
//
// One instruction per line, written as the runner's listing prints it: the mnemonic with
// its type suffixes ("push.i.i 5", "push.d 1.5", "add.i.i", "conv.i.v", "ret.v"), then the
// operand. Labels end with ':'; ';' starts a comment. Operands:
//   numbers          push.i.i 5, push.d 1.5, push.l 1234567890123, dup.v 0x0112
//   booleans         push.b true
//   strings          push.s "text" (its index in the file's string table, through `strings`)
//   variables        <target>.<slot>[] : target self, other, all, noone, global, builtin,
//                    local, localorself, value, indexed, scope, chain, argument, unset,
//                    stack (taken from the stack) or an object index; slot n names
//                    id 100000 + n, #n a builtin variable row; a trailing [] takes an
//                    array index from the stack. push.v self.3, pop.v.v global.0[], push.l local.1
//   calls            call.i <function> <argc>: a number is the function id as it stands;
//                    a name goes through `functions` (builtin row, 100000 + script, ...)
//   branches         b <label>, bt <label>, bf <label>, pushenv <label>, popenv <label>;
//                    "popenv exit" leaves a with-statement early
//   comparisons      set.d.d lt | le | eq | ne | ge | gt (or the kind's number)
//   sub-operations   an arithmetic or conv instruction may take its mode as a number
//   raw words        .word 0x84020005
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace datafile {

class DataFileWriter;

// A call whose function was named rather than numbered: the runner resolves the name when
// it loads the file, through the FUNC chunk's occurrence chain of that name.
struct FunctionReference {
  std::string name;
  uint32_t instructionOffset;  // the call instruction's offset in the block
};

class Assembler {
public:
  // Index of a text in the file's string table; null: strings are refused.
  std::function<int32_t(const std::string&)> strings;
  // Function id of a name; -1 when unknown. Null: only numeric ids.
  std::function<int32_t(const std::string&)> functions;

  // False with `error` ("line N: ...") when the text does not assemble. With `references`,
  // a name `functions` cannot resolve is listed there (its operand left 0 for the loader
  // to fill) instead of failing.
  bool Assemble(const std::string& text, std::vector<uint8_t>* code, std::string* error,
                std::vector<FunctionReference>* references = nullptr) const;
};

// An assembler whose strings go into the writer's string table.
Assembler AssemblerFor(DataFileWriter& writer);

}  // namespace datafile

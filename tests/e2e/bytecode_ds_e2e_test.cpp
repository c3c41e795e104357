// ds_map and ds_list calls from bytecode on the plain runner: the interpreter runs the
// common adds and reads in place of the builtins' own calls, and must answer what the
// builtins answer, leaving them every case it does not take (values that are arrays, a
// destroyed container and its error, a position or index that is no plain number, a
// container that has to grow, arguments off the 8-byte step), with the containers and keys
// in self variables or in locals.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/chunk_objt.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
namespace t = bytecode_e2e::text;

enum Slot { kSteps, kMap, kList, kGoneMap, kGoneList, kCounter, kUndefined };

std::string D(const char* v) { return "    push.d " + std::string(v) + "\n    conv.d.v\n"; }
std::string L(const char* v) { return "    push.l " + std::string(v) + "\n    conv.l.v\n"; }

// Adds `count` keys from `firstKey` (values 0 .. count-1) to the map and the same values
// to the list: past the entries either had spare, so both have to grow.
std::string FillBoth(int firstKey, int count) {
  const std::string i = t::Self(kCounter);
  return t::Store(t::I(0), kCounter) + "fill:\n" + i + "    push.i.i " + std::to_string(count) +
         "\n    set.i.v lt\n    bf filled\n" + i + i + "    push.i.i " + std::to_string(firstKey) + "\n    add.i.v\n" +
         t::Self(kMap) + t::Call("ds_map_add", 3) + "    popz.v\n" + i + t::Self(kList) + t::Call("ds_list_add", 2) +
         "    popz.v\n" + i + "    push.i.i 1\n    add.i.v\n    pop.v.v self." + std::to_string(kCounter) +
         "\n    b fill\nfilled:\n";
}

std::string Local(int n) { return "    push.v local." + std::to_string(n) + "\n"; }
std::string ToLocal(const std::string& pushText, int n) { return pushText + "    pop.v.v local." + std::to_string(n) + "\n"; }

TEST(BytecodeDsE2E, AddsAndReadsInTheLoopAnswerAsTheBuiltinsDo) {
  const std::string m = t::Self(kMap), l = t::Self(kList);
  auto find = [&](const std::string& key) { return t::CallWith("ds_map_find_value", {m, key}); };
  auto at = [&](const std::string& position) { return t::CallWith("ds_list_find_value", {l, position}); };
  struct Case {
    const char* what;
    std::string code;
    std::vector<std::string> lines;  // what the case prints
  };
  const std::vector<Case> cases = {
      {"a new number key", t::Show(t::CallWith("ds_map_add", {m, t::I(5), t::I(10)})), {"1"}},
      {"a key already there leaves its value", t::Show(t::CallWith("ds_map_add", {m, t::I(5), t::I(11)})), {"0"}},
      {"a number key's value", t::Show(find(t::I(5))), {"10"}},
      {"a text key and value", t::Show(t::CallWith("ds_map_add", {m, t::S("k"), t::S("text")})) + t::Show(find(t::S("k"))),
       {"1", "text"}},
      {"a number key not there", t::Show(find(t::I(6))), {"undefined"}},
      {"a text key not there", t::Show(find(t::S("K"))), {"undefined"}},
      {"an int64 key is the number it stands for",
       t::Show(t::CallWith("ds_map_add", {m, L("9"), t::S("nine")})) + t::Show(find(t::I(9))), {"1", "nine"}},
      {"an undefined key", t::Store(find(t::S("missing")), kUndefined) +
                               t::Show(t::CallWith("ds_map_add", {m, t::Self(kUndefined), t::S("u")})) +
                               t::Show(find(t::Self(kUndefined))),
       {"1", "u"}},
      {"an array value goes in and comes out whole",
       t::Drop(t::CallWith("ds_map_add", {m, t::S("arr"), t::CallWith("array_create", {t::I(3), t::I(7)})})) +
           t::Show(t::CallWith("array_length", {find(t::S("arr"))})),
       {"3"}},
      {"several values in one add", t::Show(t::CallWith("ds_list_add", {l, t::I(1), t::S("two"), t::I(3)})) +
                                        t::Show(t::CallWith("ds_list_size", {l})) + t::Show(at(t::I(1))),
       {"0", "3", "two"}},
      {"a list the map owns reads as its index",
       t::Drop(t::CallWith("ds_map_add_list", {m, t::S("lst"), l})) +
           t::Show(t::CallWith("ds_list_size", {find(t::S("lst"))})),
       {"3"}},
      {"a position with a fraction", t::Show(at(D("2.75"))), {"3"}},
      {"positions outside the list", t::Show(at(t::I(-1))) + t::Show(at(t::I(3))), {"undefined", "undefined"}},
      {"maps and lists that have to grow", FillBoth(100, 40) + t::Show(find(t::I(139))) + t::Show(find(t::I(100))) +
                                                t::Show(t::CallWith("ds_map_size", {m})) +
                                                t::Show(at(t::I(42))) + t::Show(t::CallWith("ds_list_size", {l})),
       {"39", "0", "46", "39", "43"}},
      {"arguments off the 8-byte step", "    push.i.i 1\n" + t::Show(find(t::I(5))) + t::Show(at(t::I(0))) +
                                            "    popz.i\n",
       {"10", "1"}},
      // Two locals holding numbers (and a number under them) go to the forms for numbers.
      {"containers and keys in locals",
       ToLocal(t::Call("ds_map_create", 0), 0) + ToLocal(t::Call("ds_list_create", 0), 1) + ToLocal(t::I(4), 2) +
           t::Show(t::CallWith("ds_map_add", {Local(0), Local(2), t::I(40)})) +
           t::Show(t::CallWith("ds_map_add", {Local(0), Local(2), t::I(41)})) +
           t::Show(t::CallWith("ds_map_find_value", {Local(0), Local(2)})) +
           t::Show(t::CallWith("ds_list_add", {Local(1), Local(2)})) +
           t::Show(t::CallWith("ds_list_find_value", {Local(1), Local(2)})) + ToLocal(t::I(0), 2) +
           t::Show(t::CallWith("ds_list_find_value", {Local(1), Local(2)})) +
           t::Show(t::CallWith("ds_map_find_value", {Local(0), Local(2)})) +
           // Destroyed again, so that the indices of the destroyed ones name nothing.
           t::Drop(t::CallWith("ds_map_destroy", {Local(0)})) + t::Drop(t::CallWith("ds_list_destroy", {Local(1)})),
       {"1", "0", "40", "0", "undefined", "4", "undefined"}},
      {"a destroyed map in a local reports",
       ToLocal(t::Self(kGoneMap), 0) + t::Show(t::CallWith("ds_map_find_value", {Local(0), Local(2)})),
       {"Data structure with index does not exist.", "called from - ds_map_find_value", "0"}},
      // The error names the builtin on the call stack; the call answers its 0.
      {"a destroyed map reports and answers 0", t::Show(t::CallWith("ds_map_find_value", {t::Self(kGoneMap), t::I(5)})),
       {"Data structure with index does not exist.", "called from - ds_map_find_value", "0"}},
      {"an add to a destroyed map reports",
       t::Show(t::CallWith("ds_map_add", {t::Self(kGoneMap), t::I(1), t::I(2)})),
       {"Data structure with index does not exist.", "called from - ds_map_add", "0"}},
      {"an add to a destroyed list reports", t::Show(t::CallWith("ds_list_add", {t::Self(kGoneList), t::I(1)})),
       {"Data structure with index does not exist.", "called from - ds_list_add", "0"}},
      {"a read of a destroyed list reports",
       t::Show(t::CallWith("ds_list_find_value", {t::Self(kGoneList), t::I(0)})),
       {"Data structure with index does not exist.", "called from - ds_list_find_value", "0"}},
  };
  std::string create = t::Store(t::I(0), kSteps) + t::Store(t::Call("ds_map_create", 0), kMap) +
                       t::Store(t::Call("ds_list_create", 0), kList) + t::Store(t::Call("ds_map_create", 0), kGoneMap) +
                       t::Store(t::Call("ds_list_create", 0), kGoneList) +
                       t::Drop(t::CallWith("ds_map_destroy", {t::Self(kGoneMap)})) +
                       t::Drop(t::CallWith("ds_list_destroy", {t::Self(kGoneList)}));
  std::vector<std::string> wanted;
  for (const Case& c : cases) {
    create += t::Show(t::S(std::string("case: ") + c.what)) + c.code;
    wanted.push_back(std::string("case: ") + c.what);
    wanted.insert(wanted.end(), c.lines.begin(), c.lines.end());
  }
  create += t::Drop(t::CallWith("game_end", {t::I(0)}));

  BytecodeGame g;
  datafile::ObjectRecord o;
  o.name = "o_main";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_main_Create_0", create, 3)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, wanted)) << r.output;
}

}  // namespace

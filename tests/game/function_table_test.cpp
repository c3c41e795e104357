// The function table against the contract: every row, in code-index order, with the kind
// of function its name asks for; and the kit's variable and builtin lists it hands over.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "contract_rows.h"
#include "core/error.h"
#include "game_contract.h"
#include "game_table.h"
#include "gamedata/code_table.h"
#include "kit/builtins.h"
#include "kit/vars.h"

namespace {

TEST(FunctionTable, RowsAreTheContractsInCodeIndexOrder) {
  const GameCodeTable& t = Glimmerfold_CodeTable();
  const std::vector<std::string> expected = contract::ExpectedRows();
  ASSERT_EQ(expected.size(), 798u);
  ASSERT_EQ(t.functionCount, 798);
  for (int i = 0; i < t.functionCount; ++i) EXPECT_EQ(expected[size_t(i)], t.functions[i].name) << "row " << i;
  // The counts of the contract: 119 scripts, 660 events, 17 instance codes, 2 game-start.
  int events = 0;
  for (const contract::ObjectContract& o : contract::kObjects) events += int(contract::ParseEvents(o.events).size());
  EXPECT_EQ(events, 660);
  EXPECT_EQ(sizeof contract::kObjects / sizeof contract::kObjects[0], 132u);
  EXPECT_EQ(sizeof contract::kScripts / sizeof contract::kScripts[0], 119u);
}

TEST(FunctionTable, ScriptRowsAndOnlyThemTakeArguments) {
  const GameCodeTable& t = Glimmerfold_CodeTable();
  for (int i = 0; i < t.functionCount; ++i) {
    const GameCodeRow& r = t.functions[i];
    const bool script = std::string(r.name).rfind("twl_Script_", 0) == 0;
    EXPECT_EQ(script, r.script != nullptr) << r.name;
    EXPECT_EQ(!script, r.code != nullptr) << r.name;
  }
  EXPECT_EQ(t.stackTraceHead, &g_StackTraceHead);
}

// The loader defines own variable i at slot i and binds every name in list order, so all
// own names come first; their count sizes the instances' and the global object's slots.
TEST(FunctionTable, VariableListHoldsUniqueNamesOwnFirst) {
  const GameCodeTable& t = Glimmerfold_CodeTable();
  EXPECT_EQ(t.globalCount, kit::OwnVariableCount());
  EXPECT_EQ(t.instanceCount, kit::OwnVariableCount());
  std::set<std::string> names;
  int listed = 0;
  for (GameVarRef* const* v = t.variables; *v; ++v, ++listed) EXPECT_TRUE(names.insert((*v)->name).second) << (*v)->name;
  EXPECT_GT(listed, kit::OwnVariableCount());
  EXPECT_STREQ(t.variables[0]->name, "__argument_relative");
  EXPECT_STREQ(t.variables[kit::OwnVariableCount()]->name, "x");
  std::set<std::string> builtins;
  for (GameBuiltinRef* const* b = t.builtins; *b; ++b) EXPECT_TRUE(builtins.insert((*b)->name).second) << (*b)->name;
  EXPECT_TRUE(builtins.count("@@NewTWLArray@@"));
}

}  // namespace

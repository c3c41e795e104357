// The function-table rows the contract (game_contract.h) asks for, in code-index order.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace contract {

struct Event {
  int type, number;
  bool operator<(const Event& o) const { return type != o.type ? type < o.type : number < o.number; }
  bool operator==(const Event& o) const { return type == o.type && number == o.number; }
};

// The events of the short notation, sorted by type and number (the rows' order).
std::vector<Event> ParseEvents(const char* notation);
// "twl_Object_<object>_<Event>_<number>".
std::string EventRow(const std::string& object, const Event& e);
// All 798 rows: scripts, the objects' events, the two rooms' instance codes, game start.
std::vector<std::string> ExpectedRows();

// The data file glimmerfold-data wrote beside glimmerfold, and the audio group files.
std::string BuiltDataFile();
std::string BuiltFile(const std::string& name);

}  // namespace contract

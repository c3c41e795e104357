/*
 * Turns the contract tables into the row names a built data file is expected to hold. Each
 * object's event notation is split into tokens, each token becomes a type and number pair, and the
 * pair is spelled out as a row name. Scripts, room creation code and global scripts add their rows
 * directly. An unknown token or event type throws std::logic_error, so a mistake in the tables
 * cannot silently drop a row.
 */
#include "contract_rows.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "game_contract.h"

namespace contract {

namespace {

const char* EventTypeName(int type) {
  switch (type) {
    case 0: return "Create";
    case 1: return "Destroy";
    case 2: return "Alarm";
    case 3: return "Step";
    case 5: return "Keyboard";
    case 6: return "Mouse";
    case 7: return "Other";
    case 8: return "Draw";
    case 9: return "KeyPress";
    case 14: return "PreCreate";
  }
  throw std::logic_error("no such event type");
}

Event ParseOne(const std::string& t) {
  static const std::pair<const char*, Event> fixed[] = {
      {"PC", {14, 0}},    {"C", {0, 0}},      {"Ds", {1, 0}},     {"BS", {3, 1}},    {"S", {3, 0}},
      {"ES", {3, 2}},     {"GmEnd", {7, 3}},  {"RS", {7, 4}},     {"RE", {7, 5}},    {"AE", {7, 7}},
      {"D", {8, 0}},      {"DB", {8, 72}},    {"DE", {8, 73}},    {"GUIB", {8, 74}}, {"GUI", {8, 64}},
      {"GUIE", {8, 75}},  {"Kb69", {5, 69}},  {"As72", {7, 72}},
  };
  // Whole tokens are matched first: Kb69 and As72 contain digits, but their prefixes are not kinds
  // known below, so Kb70 would throw.
  for (const auto& [name, e] : fixed)
    if (t == name) return e;
  const size_t digits = t.find_first_of("0123456789");
  // Rejects both an unknown name without a number and a token that starts with a digit, which has
  // no kind.
  if (digits == std::string::npos || digits == 0) throw std::logic_error("bad event " + t);
  const std::string kind = t.substr(0, digits);
  const int n = std::atoi(t.c_str() + digits);
  if (kind == "A") return {2, n};
  if (kind == "M") return {6, n};
  if (kind == "KP") return {9, n};
  // User events are numbered from 10 within type 7, so U2 becomes {7, 12} and its row ends in
  // _Other_12.
  if (kind == "U") return {7, 10 + n};
  throw std::logic_error("bad event " + t);
}

}  // namespace

std::vector<Event> ParseEvents(const char* notation) {
  std::vector<Event> out;
  std::istringstream in(notation);
  for (std::string t; in >> t;) out.push_back(ParseOne(t));
  // Sorting makes the result independent of the order in the notation; a repeated token stays
  // repeated.
  std::sort(out.begin(), out.end());
  return out;
}

std::string EventRow(const std::string& object, const Event& e) {
  return "twl_Object_" + object + "_" + EventTypeName(e.type) + "_" + std::to_string(e.number);
}

std::vector<std::string> ExpectedRows() {
  std::vector<std::string> rows;
  for (const char* s : kScripts) rows.push_back(std::string("twl_Script_") + s);
  for (const ObjectContract& o : kObjects)
    for (const Event& e : ParseEvents(o.events)) rows.push_back(EventRow(o.name, e));
  // Of the ten level select entries only number 7 is a PreCreate row; the Ebbinghaus ones below
  // all are.
  for (int i = 0; i < 10; ++i)
    rows.push_back("twl_RoomCC_LevelSelect_" + std::to_string(i) + (i == 7 ? "_PreCreate" : "_Create"));
  for (int i = 0; i < 7; ++i) rows.push_back("twl_RoomCC_Ebbinghaus_" + std::to_string(i) + "_PreCreate");
  rows.push_back("twl_GlobalScript_0");
  rows.push_back("twl_GlobalScript_1");
  return rows;
}

std::string BuiltFile(const std::string& name) { return std::string(GLIMMERFOLD_DATA_DIR) + "/" + name; }
std::string BuiltDataFile() { return BuiltFile("data.win"); }

}  // namespace contract

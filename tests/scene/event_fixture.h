// Shared set-up of the object, event and frame tests: a data file written with the
// writer, its code entries bound to native test functions through a GameCodeTable, the
// OBJT reader registered, and instances made in the stand-in room.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/writer.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "shell/entry.h"
#include "scene/event.h"
#include "shell/frame_stages.h"
#include "scene/current_room.h"
#include "gamedata/game_data.h"
#include "shell/main_loop.h"
#include "scene/object.h"
#include "scene/pending.h"
#include "shell/shell_service_rows.h"

namespace eventtest {

// What the handlers did, in order: "<object>.<event> #<id>".
inline std::vector<std::string> g_log;

inline std::string EventName(int32_t type, int32_t number) {
  switch (type) {
    case EVENT_CREATE: return "Create";
    case EVENT_DESTROY: return "Destroy";
    case EVENT_ALARM: return "Alarm" + std::to_string(number);
    case EVENT_STEP: return number == STEP_BEGIN ? "BeginStep" : number == STEP_END ? "EndStep" : "Step";
    case EVENT_COLLISION: return "Collision" + std::to_string(number);
    case EVENT_OTHER: return "Other" + std::to_string(number);
    case EVENT_PRECREATE: return "PreCreate";
  }
  return "Event" + std::to_string(type) + "_" + std::to_string(number);
}

// The handler every plain event row runs: logs the owner object (whose handler runs),
// the event and the instance it runs on.
inline void LogHandler(CInstance* self, CInstance*) {
  const char* owner = Object_Name(g_Event.object);
  g_log.push_back(std::string(owner ? owner : "?") + "." + EventName(g_Event.type, g_Event.number) + " #" +
                  std::to_string(self ? self->id : -1));
}

// A game under test: native rows and the data file that goes with them, built together so
// code index i is row i.
class Game {
public:
  // Adds a native row and its code entry; answers the code index.
  int Code(const std::string& name, TNativeCode fn = LogHandler) {
    rows_.push_back(GameCodeRow{nullptr, fn});
    names_.push_back(name);
    return writer.addCode(name);
  }
  int Object(datafile::ObjectRecord record) { return datafile::AddObject(writer, record); }
  // Shortcut: an object whose listed events all run LogHandler.
  int Object(const std::string& name, std::vector<std::pair<int32_t, int32_t>> events, int32_t parent = -1,
             int32_t depth = 0) {
    datafile::ObjectRecord r;
    r.name = name;
    r.parent = parent;
    r.depth = depth;
    for (auto [type, number] : events)
      r.events.push_back({type, number, Code(name + "_" + EventName(type, number))});
    return Object(r);
  }

  const GameCodeTable* Table() {
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i].name = names_[i].c_str();
    table_.functionCount = static_cast<int32_t>(rows_.size());
    table_.functions = rows_.data();
    table_.globalCount = 1;
    table_.instanceCount = 1;
    table_.variables = kNoVariables;
    table_.stackTraceHead = &g_StackTraceHead;
    return &table_;
  }

  datafile::DataFileWriter writer;

private:
  static inline GameVarRef* const kNoVariables[] = {nullptr};
  std::vector<GameCodeRow> rows_;
  std::vector<std::string> names_;
  GameCodeTable table_;
};

class GameTest : public ::testing::Test {
protected:
  void SetUp() override {
    Reset();
    g_Error.headless = true;
    g_log.clear();
    // As start-up does: the lower layers reach event dispatch and the objects through it.
    Shell_InstallServices();
  }
  void TearDown() override {
    Reset();
    g_log.clear();
  }

  static void Reset() {
    Instances_FreeAll();
    Objects_Free();
    EventLists_Free();
    GameData_Free();
    Code_TableFree();
    ChunkLoader_Clear();
    Function_Free();
    Variable_BuiltIn_Free();
    g_CodeRun.nativeCode = false;
    g_CodeRun.gameCodeTable = nullptr;
    g_RunState.roomRequest = kRoomNone;
    g_Event.depth = 0;
    g_Frame = FrameState{};
    Error_ResetState();
    g_Error = ErrorState{};
  }

  // Loads the game's data file through both chunk passes and prepares the objects.
  // Answers "" or the failure.
  std::string Load(Game& game) {
    g_CodeRun.nativeCode = true;
    g_CodeRun.gameCodeTable = game.Table();
    Objects_RegisterChunkLoader();
    std::string error;
    if (!GameData_LoadImage(game.writer.build(), "", &error)) return "first pass: " + error;
    if (!GameData_SecondPass()) return "second pass: " + GameData_LastError();
    Object_Prepare();
    return "";
  }

  static CInstance* Make(int32_t object, float x = 0, float y = 0) { return Room_AddInstance(x, y, object); }

  static std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(g_log);
    return out;
  }
};

}  // namespace eventtest

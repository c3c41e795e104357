// A game data file whose code is bytecode, written with the writer and the assembler, and
// a headless run of the plain runner on it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datafile/assembler.h"
#include "datafile/chunk_room.h"
#include "datafile/writer.h"
#include "e2e/e2e_support.h"
#include "support/test_support.h"

namespace bytecode_e2e {

class BytecodeGame {
public:
  BytecodeGame() : assembler_(datafile::AssemblerFor(w)) { w.gen8().name = "Bytecode"; }

  // Assembled code with the calls that name their function (left for the runner to patch
  // by name when it loads the file).
  struct Block {
    std::vector<uint8_t> code;
    std::vector<datafile::FunctionReference> calls;
    // Appends another block; its call places move with it.
    Block& operator+=(const Block& next) {
      for (datafile::FunctionReference r : next.calls) {
        r.instructionOffset += static_cast<uint32_t>(code.size());
        calls.push_back(r);
      }
      code.insert(code.end(), next.code.begin(), next.code.end());
      return *this;
    }
  };

  Block Assemble(const std::string& text) {
    Block b;
    std::string error;
    EXPECT_TRUE(assembler_.Assemble(text, &b.code, &error, &b.calls)) << error << "\n" << text;
    return b;
  }

  // A new code entry holding the block; answers its code index.
  int Add(const std::string& name, const Block& b, uint16_t locals = 1, uint16_t arguments = 0) {
    const int index = w.addCode(name, b.code, locals, arguments);
    w.addFunctionReferences(index, b.calls);
    return index;
  }

  int Code(const std::string& name, const std::string& text, uint16_t locals = 1, uint16_t arguments = 0) {
    return Add(name, Assemble(text), locals, arguments);
  }

  // Writes the file and runs the plain runner on it headless; `dataHome` is the user data
  // folder of the run ("" for a fresh one).
  e2e::RunResult Run(int timeoutMs = 30000, const std::string& dataHome = "") {
    const std::vector<uint8_t> bytes = w.build();
    testsupport::WriteFile(dir_.file("game.win"), std::string(bytes.begin(), bytes.end()));
    e2e::RunOptions run;
    run.exe = exe.empty() ? e2e::RunnerExe() : exe;
    run.args = {"-game", "game.win", "-headless"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.watch = watch;
    run.workDir = dir_.path();
    run.env = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
    run.env.insert(run.env.end(), env.begin(), env.end());
    run.timeoutMs = timeoutMs;
    run.dataHome = dataHome;
    return e2e::Run(run);
  }

  // The room "rm_main" holding one instance (id 100001) of the object at the origin.
  void AddRoomWith(int objectIndex) {
    datafile::RoomRecord room;
    room.name = "rm_main";
    room.instances.push_back({.x = 0, .y = 0, .object = objectIndex, .id = 100001});
    datafile::AddRoom(w, room);
  }

  // A file beside the game data file.
  void AddFile(const std::string& name, const std::string& text) { testsupport::WriteFile(dir_.file(name), text); }

  datafile::DataFileWriter w;
  // The runner to start ("" for the build's plain runner).
  std::string exe;
  // Command-line options after the usual ones.
  std::vector<std::string> args;
  // Variables added to (or replacing) the headless environment of the run.
  std::vector<std::pair<std::string, std::string>> env;
  // A look at the output while the game runs.
  std::function<bool(const std::string& output)> watch;
  // The game's folder: files the game reads beside its data file go here.
  std::string File(const std::string& name) const { return dir_.file(name); }

private:
  datafile::Assembler assembler_;
  testsupport::TempDir dir_;
};

// True when every wanted text is a whole line of `output`, each after the one before
// (other lines may come between them).
inline bool LinesInOrder(const std::string& output, const std::vector<std::string>& wanted) {
  size_t from = 0;
  for (const std::string& line : wanted) {
    size_t at = from;
    for (;;) {
      at = output.find(line + "\n", at);
      if (at == std::string::npos) return false;
      if (at == 0 || output[at - 1] == '\n') break;
      ++at;
    }
    from = at + line.size() + 1;
  }
  return true;
}

// Assembly text of the common pieces, for tests that build code from calls:
// Show(CallWith("tile_get_index", {I(524289)})) pushes the argument, calls, and prints.
namespace text {
inline std::string I(int v) {
  const bool small = v >= -32768 && v <= 32767;
  return (small ? "    push.i.i " : "    push.i ") + std::to_string(v) + "\n    conv.i.v\n";
}
inline std::string S(const std::string& value) { return "    push.s \"" + value + "\"\n    conv.s.v\n"; }
inline std::string Call(const std::string& name, int argc) {
  return "    call.i " + name + " " + std::to_string(argc) + "\n";
}
inline std::string Show(const std::string& pushText) { return pushText + Call("show_debug_message", 1) + "    popz.v\n"; }
inline std::string Drop(const std::string& pushText) { return pushText + "    popz.v\n"; }
inline std::string Store(const std::string& pushText, int slot) {
  return pushText + "    pop.v.v self." + std::to_string(slot) + "\n";
}
// Counts the instance's steps in self.0 and ends the run with `exitCode` on step `frames`
// (3 by default: a guard for events that should have come by then).
inline std::string EndAfterFrames(int frames, int exitCode = 3) {
  return "    push.v self.0\n    push.i.i 1\n    add.i.v\n    pop.v.v self.0\n    push.v self.0\n    push.i.i " +
         std::to_string(frames) + "\n    set.i.v ge\n    bf done\n    push.i.i " + std::to_string(exitCode) +
         "\n    conv.i.v\n    call.i game_end 1\n    popz.v\ndone:\n";
}
inline std::string Self(int slot) { return "    push.v self." + std::to_string(slot) + "\n"; }
// A call with its arguments given first to last (pushed last to first).
inline std::string CallWith(const std::string& name, const std::vector<std::string>& args) {
  std::string t;
  for (auto it = args.rbegin(); it != args.rend(); ++it) t += *it;
  return t + Call(name, int(args.size()));
}
}  // namespace text

}  // namespace bytecode_e2e

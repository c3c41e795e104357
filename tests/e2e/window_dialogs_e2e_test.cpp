// The dialogs, the window and display builtins and the clipboard as a game data file's code
// uses them, in the plain runner: headless dialogs take their scripted answers (the
// asynchronous ones arrive as Other event 63), the window takes the size and fullscreen
// state game code asks for (headless and, where Xvfb is installed, on a real X server),
// and text goes through the clipboard unchanged.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/variables.h"
#include "datafile/chunk_objt.h"
#include "e2e/bytecode_game.h"
#include "platform/os.h"
#include "shell/builtin_variables.h"
#include "support/run_program.h"

namespace bytecode_e2e {
namespace {

using namespace text;

// The body runs in the step whose count (self.0, counted by EndAfterFrames first) is `frame`.
std::string AtFrame(int frame, const std::string& body) {
  const std::string label = "frame" + std::to_string(frame);
  return "    push.v self.0\n    push.i.i " + std::to_string(frame) + "\n    set.i.v eq\n    bf " + label + "\n" +
         body + label + ":\n";
}

// One object with the create code, the step code and, when given, the event-63 code.
void AddGame(BytecodeGame& g, const std::string& create, const std::string& step, const std::string& async = "") {
  datafile::ObjectRecord o;
  o.name = "o_test";
  const std::string zero = "    push.i.i 0\n    conv.i.v\n    pop.v.v self.0\n";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_test_Create_0", zero + create)});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_test_Step_0", step)});
  if (!async.empty()) o.events.push_back({datafile::kEvOther, 63, g.Code("gml_Object_o_test_Other_63", async)});
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("frames", -1, 0);
  g.w.addVariable("answers", -1, 1);
  g.AddRoomWith(datafile::AddObject(g.w, o));
}

// The notes of rows not built yet are developer notes, printed with "-debugoutput" only:
// a run that looks for them asks for them.
void ShowDeveloperNotes(BytecodeGame& g) { g.args = {"-debugoutput", g.File("debug.txt")}; }

// Every builtin these games call is built: none reports itself as waiting (the run shows
// the developer notes, ShowDeveloperNotes).
void ExpectNoWaitingRows(const e2e::RunResult& r) {
  EXPECT_FALSE(r.Contains("(): not supported yet")) << r.output;
  EXPECT_FALSE(r.Contains("window operations: not supported yet")) << r.output;
  EXPECT_FALSE(r.Contains("main window: not supported yet")) << r.output;
}

TEST(DialogsE2E, ScriptedAnswersReachTheModalAndTheQueuedAsynchronousDialogs) {
  Variable_BuiltIn_Init();
  const int asyncLoad = Variable_BuiltIn_Find("async_load");
  ASSERT_GE(asyncLoad, 0);
  auto field = [&](const std::string& key) {
    return Show(S(key) + "    push.v self.#" + std::to_string(asyncLoad) + "\n    call.i ds_map_find_value 2\n");
  };
  BytecodeGame g;
  // The question answered No; the text, number and login dialogs in the order they come up.
  g.env = {{"VX_DIALOG_ANSWER", "no,ok=h\xC3\xA9llo world,ok=42abc,ok=ada\tpw"}};
  const std::string create =
      Show(CallWith("show_question", {S("Delete your save?")})) +
      Show(CallWith("get_string_async", {S("Your name?"), S("nobody")})) +
      Show(CallWith("get_integer_async", {S("A number?"), I(7)})) +
      Show(CallWith("get_login_async", {S("guest"), S("guestpw")})) + "    push.i.i 0\n    conv.i.v\n    pop.v.v self.1\n";
  // Each event prints its map; the third ends the run.
  const std::string async = field("id") + field("status") + field("result") + field("value") + field("username") +
                            field("password") +
                            "    push.v self.1\n    push.i.i 1\n    add.i.v\n    pop.v.v self.1\n"
                            "    push.v self.1\n    push.i.i 3\n    set.i.v ge\n    bf more\n" +
                            Drop(CallWith("game_end", {I(0)})) + "more:\n";
  AddGame(g, create, EndAfterFrames(120), async);
  ShowDeveloperNotes(g);
  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // show_question: No is false. The request ids follow each other; the events come in the
  // order the dialogs were asked for, one dialog on screen at a time.
  EXPECT_TRUE(LinesInOrder(r.output, {"0", "0", "1", "2"})) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"0", "1", "h\xC3\xA9llo world", "0", "undefined", "undefined",  //
                                      "1", "1", "42abc", "42", "undefined", "undefined",               //
                                      "2", "4", "undefined", "undefined", "ada", "pw"}))
      << r.output;
  // The headless dialogs print what they ask, never the password.
  EXPECT_TRUE(r.Contains("Delete your save?")) << r.output;
  EXPECT_TRUE(r.Contains("Your name? [nobody]")) << r.output;
  EXPECT_FALSE(r.Contains("guestpw")) << r.output;
  ExpectNoWaitingRows(r);
}

TEST(DialogsE2E, UnansweredHeadlessDialogsAnswerNoAndCancel) {
  BytecodeGame g;
  g.env = {{"VX_DIALOG_ANSWER", ""}};
  const std::string create = Show(CallWith("show_question", {S("Delete your save?")})) +
                             Show(CallWith("get_string", {S("Name?"), S("x")})) +
                             Show(CallWith("get_open_filename", {S("Text|*.txt"), S("")})) +
                             Drop(CallWith("game_end", {I(0)}));
  AddGame(g, create, "");
  const e2e::RunResult r = g.Run();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"Finished dialog - IDCANCEL", "0", "", ""})) << r.output;
}

TEST(DialogsE2E, AFileChosenToSaveMayBeWrittenAndOneChosenToOpenRead) {
  BytecodeGame g;
  testsupport::TempDir outside;  // neither in the game's folder nor in the save area
  const std::string path = outside.file("notes");  // typed without its extension
  g.env = {{"VX_DIALOG_ANSWER", "ok=" + path + ",ok=" + path + ".txt"}};
  const std::string create = Store(CallWith("get_save_filename", {S("Text files|*.txt|All|*.*"), S("notes")}), 1) +
                             Show(Self(1)) + Store(CallWith("file_text_open_write", {Self(1)}), 0) + Drop(CallWith("file_text_write_string", {Self(0), S("kept")})) +
                             Drop(CallWith("file_text_close", {Self(0)})) +
                             Show(CallWith("get_open_filename", {S("Text files|*.txt"), S("")})) +
                             Drop(CallWith("game_end", {I(0)}));
  AddGame(g, create, "");
  const e2e::RunResult r = g.Run();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {path + ".txt", path + ".txt"})) << r.output;
  EXPECT_EQ(testsupport::ReadFile(path + ".txt"), "kept") << r.output;
  EXPECT_FALSE(r.Contains("not allowing file operation")) << r.output;
}

const char* const kClipboardText = "gr\xC3\xBC\xC3\x9F \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC";
// What the steps print first: the size asked for, then fullscreen on.
const char* const kFirst[] = {"800", "600", "1"};

// Sets 800 x 600, reads it back the next step, goes fullscreen and back, and sends text
// through the clipboard.
std::string WindowSteps() {
  return EndAfterFrames(100) + AtFrame(1, Drop(CallWith("window_set_size", {I(800), I(600)}))) +
         AtFrame(2, Show(Call("window_get_width", 0)) + Show(Call("window_get_height", 0)) +
                        Drop(CallWith("window_set_fullscreen", {I(1)}))) +
         AtFrame(4, Show(Call("window_get_fullscreen", 0)) + Show(Call("display_get_width", 0)) +
                        Show(Call("window_get_width", 0)) + Drop(CallWith("window_set_fullscreen", {I(0)}))) +
         AtFrame(6, Show(Call("window_get_fullscreen", 0)) + Show(Call("window_get_width", 0)) +
                        Show(Call("window_get_height", 0)) +
                        Drop(CallWith("clipboard_set_text", {S(kClipboardText)})) +
                        Show(Call("clipboard_has_text", 0)) + Show(Call("clipboard_get_text", 0)) +
                        Drop(CallWith("game_end", {I(0)})));
}

// The printed values, in order: the display's console notes ("Resizing window...") may
// share a line with a value and are passed over, as are the once-only notes of services
// not built yet, which print whenever a frame first reaches them.
std::vector<std::string> PrintedValues(const std::string& output) {
  std::vector<std::string> values;
  size_t start = output.find("Entering main loop.");
  while (start != std::string::npos && start < output.size()) {
    const size_t end = output.find('\n', start);
    std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t dots = line.rfind("...");
    if (dots != std::string::npos) line.erase(0, dots + 3);
    const std::string unsupported = ": not supported yet";
    const bool note = line.size() >= unsupported.size() &&
                      line.compare(line.size() - unsupported.size(), unsupported.size(), unsupported) == 0;
    if (!note) values.push_back(line);
    start = end == std::string::npos ? end : end + 1;
  }
  return values;
}

void ExpectWindowSteps(const e2e::RunResult& r) {
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::vector<std::string> v = PrintedValues(r.output);
  const auto at = std::search(v.begin(), v.end(), std::begin(kFirst), std::end(kFirst));
  ASSERT_NE(at, v.end()) << r.output;
  ASSERT_GE(v.end() - at, 10) << r.output;
  // Fullscreen: the window is as wide as the display. Back in a window: 800 x 600 again.
  EXPECT_EQ(at[3], at[4]) << r.output;
  EXPECT_NE(at[3], "800") << r.output;
  const std::vector<std::string> after(at + 5, at + 10);
  EXPECT_EQ(after, (std::vector<std::string>{"0", "800", "600", "1", kClipboardText})) << r.output;
  ExpectNoWaitingRows(r);
}

TEST(WindowE2E, SizeFullscreenAndClipboardHeadless) {
  BytecodeGame g;
  AddGame(g, "", WindowSteps());
  ShowDeveloperNotes(g);
  ExpectWindowSteps(g.Run());
}

// The tool's full path, "" when it is not on PATH.
std::string FindOnPath(const char* tool) {
  const std::string path = os::GetEnv("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string full = path.substr(start, end - start) + "/" + tool;
    if (end > start && access(full.c_str(), X_OK) == 0) return full;
    start = end + 1;
  }
  return "";
}

TEST(WindowE2E, SizeFullscreenAndClipboardOnARealXServer) {
  if (FindOnPath("xvfb-run").empty()) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  BytecodeGame g;
  AddGame(g, "", WindowSteps());
  const std::vector<uint8_t> bytes = g.w.build();
  testsupport::WriteFile(g.File("game.win"), std::string(bytes.begin(), bytes.end()));
  e2e::RunOptions run;
  run.exe = FindOnPath("xvfb-run");
  run.args = {"-a", "-s", "-screen 0 1280x1024x24", e2e::RunnerExe(), "-game", "game.win",
              "-debugoutput", g.File("debug.txt")};
  run.workDir = g.File("");
  run.env = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"VX_DIALOG_ANSWER", ""}};
  ExpectWindowSteps(e2e::Run(run));
}


// ---- the dialog programs on a real X server ------------------------------------------------
// The child half runs inside the Xvfb that DialogsX11.TheRealDialogProgramsAnswerOnAnXServer
// starts (a suite named *Child is not a test of its own).
constexpr const char* kDialogChildEnv = "VX_DIALOG_X11_CHILD";

std::string Xdotool(std::vector<std::string> args, int* rc = nullptr) {
  args.insert(args.begin(), "xdotool");
  std::string out;
  const int r = testsupport::RunProgram(args, &out, true);
  if (rc) *rc = r;
  return out;
}

// The id of a visible window of the program's class, "" when there is none.
std::string VisibleWindow(const char* windowClass) {
  int rc = 0;
  const std::string out = Xdotool({"search", "--onlyvisible", "--class", windowClass}, &rc);
  return rc == 0 ? out.substr(0, out.find('\n')) : "";
}

// Answers dialogs one after the other: for each, waits for a visible window of its
// program's class, keys `keys` into it (xdotool key names, or "type:" and a text), and
// keys them again every few seconds until it closes (a loaded machine may take the first
// keys before the dialog has its focus). Driven from the run's watch, so the helpers start
// from the test's thread while the runner runs, never while it is being started (whose
// start would inherit their pipes).
class Player {
public:
  struct Step {
    const char* windowClass;
    std::vector<std::string> keys;
  };
  explicit Player(std::vector<Step> steps) : steps_(std::move(steps)) {}

  void Look() {
    if (done_ >= steps_.size()) return;
    const Step& step = steps_[done_];
    const auto now = std::chrono::steady_clock::now();
    if (window_.empty()) {
      window_ = VisibleWindow(step.windowClass);
      if (!window_.empty()) Keys(step, now);
    } else if (VisibleWindow(step.windowClass) != window_) {
      ++done_;
      window_.clear();
    } else if (now - sent_ > std::chrono::seconds(5)) {
      Keys(step, now);
    }
  }
  size_t Answered() const { return done_; }

private:
  void Keys(const Step& step, std::chrono::steady_clock::time_point now) {
    Xdotool({"windowfocus", window_});
    usleep(300000);
    for (const std::string& k : step.keys) {
      if (k.rfind("type:", 0) == 0) Xdotool({"type", "--delay", "20", k.substr(5)});
      else Xdotool({"key", k});
    }
    sent_ = now;
  }

  std::vector<Step> steps_;
  size_t done_ = 0;
  std::string window_;
  std::chrono::steady_clock::time_point sent_;
};

e2e::RunResult RunOnThisDisplay(BytecodeGame& g, std::vector<std::pair<std::string, std::string>> env,
                                Player* player = nullptr) {
  const std::vector<uint8_t> bytes = g.w.build();
  testsupport::WriteFile(g.File("game.win"), std::string(bytes.begin(), bytes.end()));
  e2e::RunOptions run;
  run.exe = e2e::RunnerExe();
  run.args = {"-game", "game.win"};
  run.workDir = g.File("");
  run.env = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"VX_DIALOG_ANSWER", ""}};
  run.env.insert(run.env.end(), env.begin(), env.end());
  run.timeoutMs = 180000;
  if (player)
    run.watch = [player](const std::string&) {
      player->Look();
      return false;
    };
  return e2e::Run(run);
}

// zenity asks for the text, typed in; yad asks for the login with the given user name and
// password filled in, taken as they are. The answers come back as Other event 63.
TEST(DialogsX11Child, TypedTextAndAGivenLoginComeBackFromTheDialogPrograms) {
  if (os::GetEnv(kDialogChildEnv) != "1") GTEST_SKIP() << "runs only under DialogsX11";
  Variable_BuiltIn_Init();
  const int asyncLoad = Variable_BuiltIn_Find("async_load");
  ASSERT_GE(asyncLoad, 0);
  auto field = [&](const std::string& key) {
    return Show(S(key) + "    push.v self.#" + std::to_string(asyncLoad) + "\n    call.i ds_map_find_value 2\n");
  };
  BytecodeGame g;
  const std::string create = Drop(CallWith("get_string_async", {S("Your name?"), S("nobody")})) +
                             Drop(CallWith("get_login_async", {S("guest"), S("guestpw")})) +
                             "    push.i.i 0\n    conv.i.v\n    pop.v.v self.1\n";
  const std::string async = field("status") + field("result") + field("username") + field("password") +
                            "    push.v self.1\n    push.i.i 1\n    add.i.v\n    pop.v.v self.1\n"
                            "    push.v self.1\n    push.i.i 2\n    set.i.v ge\n    bf more\n" +
                            Drop(CallWith("game_end", {I(0)})) + "more:\n";
  AddGame(g, create, EndAfterFrames(6000), async);
  Player player({{"zenity", {"ctrl+a", "type:h\xC3\xA9llo w\xC3\xB6rld", "Return"}}, {"yad", {"Return"}}});
  const e2e::RunResult r = RunOnThisDisplay(g, {}, &player);
  EXPECT_EQ(player.Answered(), 2u);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The text as typed after OK (status 1); the login as given, status the user name's length + 1.
  EXPECT_TRUE(LinesInOrder(r.output, {"1", "h\xC3\xA9llo w\xC3\xB6rld", "undefined", "undefined",  //
                                      "6", "undefined", "guest", "guestpw"}))
      << r.output;
}

// With no dialog program to run, a modal text or number dialog is taken as OK with its
// default, as when a dialog cannot be made at all.
TEST(DialogsX11Child, WithoutADialogProgramTheModalDialogsTakeTheirDefaults) {
  if (os::GetEnv(kDialogChildEnv) != "1") GTEST_SKIP() << "runs only under DialogsX11";
  BytecodeGame g;
  testsupport::TempDir empty;
  const std::string create = Show(CallWith("get_string", {S("Name?"), S("fallback")})) +
                             Show(CallWith("get_integer", {S("Number?"), I(42)})) + Drop(CallWith("game_end", {I(0)}));
  AddGame(g, create, "");
  const e2e::RunResult r = RunOnThisDisplay(g, {{"PATH", empty.path()}});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"fallback", "42"})) << r.output;
  EXPECT_TRUE(r.Contains("no dialog program")) << r.output;
}

TEST(DialogsX11, TheRealDialogProgramsAnswerOnAnXServer) {
  for (const char* tool : {"xvfb-run", "xdotool", "zenity", "yad"})
    if (FindOnPath(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  setenv(kDialogChildEnv, "1", 1);
  std::string out;
  const int rc = testsupport::RunProgram(
      {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", self, "--gtest_filter=DialogsX11Child.*"}, &out);
  unsetenv(kDialogChildEnv);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 2 tests"), std::string::npos) << out;
}

}  // namespace
}  // namespace bytecode_e2e

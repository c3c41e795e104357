/*
 * Carries one run from start to end around the frame loop. PreInitialise fills the service tables
 * and resets shared state, then RunnerStart loads the game file, opens the window and the graphics
 * device on it, shows the splash and hands over to PrepareGame, which binds the code and runs a
 * table of preparation steps before GameStart. The steps share g_Options, g_RunState and the main
 * window's record, and a failed step returns early with the later ones undone. SubsystemShutdown
 * takes everything down in a fixed order, and GameChange then decides whether g_RunState asks for
 * another run with a new command line. UnflattenFiles stands apart and works on a folder alone.
 */
#include "shell/startup.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_builtins.h"
#include "audio/sound_legacy.h"
#include "core/builtins.h"
#include "core/console.h"
#include "core/constant.h"
#include "core/error.h"
#include "core/hash.h"
#include "core/memory.h"
#include "core/profiler.h"
#include "core/variables.h"
#include "data/ds.h"
#include "draw/vertex_format.h"
#include "ext/dll.h"
#include "ext/extension.h"
#include "files/achievement_cache.h"
#include "files/buffer_table.h"
#include "files/file_builtins.h"
#include "files/highscore.h"
#include "files/loadsave.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"
#include "draw/draw_state.h"
#include "draw/gif_recorder.h"
#include "draw/vertex_buffer.h"
#include "gamedata/game_options.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "input/dialogs.h"
#include "input/gesture.h"
#include "input/input.h"
#include "input/virtual_keys.h"
#include "net/debugger.h"
#include "net/net.h"
#include "physics/physics.h"
#include "scene/draw_room.h"
#include "scene/motion_planning.h"
#include "scene/view_mouse.h"
#include "platform/dialogs.h"
#include "platform/os.h"
#include "scene/camera.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/pending.h"
#include "scene/room.h"
#include "scene/timeline.h"
#include "scene/particle.h"
#include "scene/var_constants.h"
#include "scene/view_mouse.h"
#include "scriptobj/gc.h"
#include "shell/builtin_variables.h"
#include "shell/folders.h"
#include "shell/load_game.h"
#include "shell/main_loop.h"
#include "shell/main_thread.h"
#include "shell/main_window.h"
#include "shell/profiler_dump.h"
#include "shell/shell_service_rows.h"
#include "shell/splash.h"
#include "steam/steam.h"
#include "visual/background.h"
#include "visual/font.h"
#include "visual/skeleton_sprite.h"
#include "visual/sprite.h"
#include "visual/text.h"
#include "vm/vm.h"
#include "vm/vm_debug.h"

namespace {

// In bytes: a name of 2047 is still taken, one of 2048 is refused.
constexpr size_t kMaxFlatName = 2047;
// The bit of Game_InfoFlags that makes Splash_Show draw the runner's own image.
constexpr uint32_t kInfoBuiltinSplash = 0x10000;

// The folder names a flattened file name spells, and its final file name; empty when
// the name must not be unpacked.
std::vector<std::string> SplitFlatName(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = name.find('@', start);
    std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
    // Every segment must name something inside the folder: no climbing out, no
    // empty segment that would make the path absolute or collapse.
    if (part.empty() || part == "." || part == "..") return {};
    parts.push_back(part);
    // The last segment has been stored by now; a name without "@" ends here with one part.
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Folders and missing entries fail the first test, so the owner's write permission is asked for
// plain files alone.
bool IsPlainWritableFile(const std::string& path) {
  return os::EntryTypeOf(path) == os::EntryType::File && os::OwnerCanWrite(path);
}

// "saves" and "saves/" both give "saves/a" for "a". An empty folder gives the bare name, so the
// path stays relative.
std::string JoinPath(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The script step runs the game-start code (and, with the collector on, the scripts'
// bodies) before any event: no event is current while it runs, and an error in it is
// reported as the game start's, whatever ran last before it.
bool PrepareScripts() {
  // Saved by value and put back after the step, whether it succeeded or not, so a caller in the
  // middle of an event finds its own event again.
  const int32_t type = g_Event.type, number = g_Event.number, object = g_Event.object;
  const ErrorEventContext context = g_ErrorEventContext;
  g_Event.type = g_Event.number = g_Event.object = -1;
  g_ErrorEventContext = ErrorEventContext{};
  g_ErrorEventContext.eventType = ERROR_EVENT_GAME_START;
  g_ErrorEventContext.eventNumber = -1;
  // The result is held back until the event state is restored; returning it directly would leave
  // the game start's context in place.
  const bool ok = Script_Prepare();
  g_Event.type = type;
  g_Event.number = number;
  g_Event.object = object;
  g_ErrorEventContext = context;
  return ok;
}

}  // namespace

// ---- "@" unpacking ---------------------------------------------------------------------

int UnflattenFiles(const std::string& dir) {
  int moved = 0;
  for (const std::string& name : os::ListDir(dir)) {
    if (name.find('@') == std::string::npos) continue;
    // The name holds an "@", so it has a first character to look at.
    if (name[0] == '.') continue;  // hidden
    if (name.size() > kMaxFlatName) {
      DebugConsole->Output("Unflatten: name of %zu bytes refused\n", name.size());
      continue;
    }
    const std::string source = JoinPath(dir, name);
    // Passed over without a message, unlike the refusals around it: a folder or read-only file
    // with "@" in its name is no error.
    if (!IsPlainWritableFile(source)) continue;
    std::vector<std::string> parts = SplitFlatName(name);
    // A name with "@" splits into at least two parts, so fewer than two means SplitFlatName
    // refused it and returned nothing.
    if (parts.size() < 2) {
      DebugConsole->Output("Unflatten: \"%s\" does not name a path inside the folder; left in place\n",
                           name.c_str());
      continue;
    }
    // Each folder on the way must be a real folder of our own (created here when
    // missing), never a link that leads somewhere else.
    std::string target = dir;
    bool ok = true;
    for (size_t i = 0; i + 1 < parts.size() && ok; ++i) {
      target = JoinPath(target, parts[i]);
      const os::EntryType type = os::EntryTypeOf(target);
      ok = type == os::EntryType::Missing ? os::MakeDir(target) : type == os::EntryType::Dir;
    }
    target = JoinPath(target, parts.back());
    // Any entry at the target blocks the move, a folder as well as a file.
    if (ok && os::EntryTypeOf(target) != os::EntryType::Missing) ok = false;  // never replace
    if (!ok || !os::RenameFile(source, target)) {
      WarningConsole->Output("Unflatten: could not move \"%s\"\n", name.c_str());
      continue;
    }
    // Counts finished moves; a refused or failed name has already gone on to the next one.
    ++moved;
  }
  return moved;
}

// ---- the steps of a run ------------------------------------------------------------------

void Game_SetGlobalDefaults() {
  // PreInitialise calls this before a game file is read, so these values hold until the game's own
  // data or code changes them.
  GameGlobals_Defaults();
  // No application surface yet; it is drawn automatically, and no resize waits.
  g_Surfaces.applicationSurface = SURFACE_NONE;
  g_Render.drawAutomatically = true;
  g_Render.pendingResize = false;
  g_Render.pendingWidth = g_Render.pendingHeight = -1;
}

// The order matters at the top: the console gets its platform log first, then the service tables
// are filled, because lower layers call upwards through those rows and later steps may reach them.
// No step here reports a failure, so the result is true on each call.
bool PreInitialise() {
  Console_PlugPlatformLog();
  Shell_InstallCoreServices();
  Shell_InstallServices();
  BuiltinImage_UseRunnerTable();
  Timing_Init();
  Crc32_InitTable();
  IO_ClearKeyState();
  Platform_InitTempDirectory();
  GR_Draw_InitCirclePrecision();
  Code_Constant_Init();
  View_ResetDrawn();
  Particle_ClearAll();
  Game_SetGlobalDefaults();
  Variable_BuiltIn_Init();
  Code_Variable_Free();
  HighScore_Clear();
  Pending_Clear();
  InitCameraFunctions();
  Camera_InitAll();
  MessagePump();
  return true;
}

// Returns nothing: a step that fails ends the start-up here and the caller must learn of it from
// the shared state. The order follows what each step needs: the game file before its options and
// header, the header before the window's size is asked for, the window before the device, the
// device before textures and splash.
void RunnerStart() {
  // The dialog layer makes what its error dialog needs when it is first shown.
  DebugConsole->Output("Create Error Form\n");
  QuietConsole->Output("\n***************************************\n*     Vexa Games Runner v%d.%d(%d)[r%d]    *\n"
                       "***************************************\t \n",
                       1, 0, 999, 32908);
  MemoryManager::SetPoolsEnabled(true);
  MemoryManager::CreateMutex();
  // Marks the calling thread, so RunnerStart has to be called on the thread that will run the
  // frames.
  Run_SetMainThread();

  // Silent here because a missing file has already been reported by the loader.
  if (!RunnerLoadGame()) return;
  // "Debug" in options.ini switches debug mode on as "-debug" does (an "-audiodebug" of
  // the command line keeps its display).
  const GameOptionsIni& ini = GameData_OptionsIni();
  // A "Debug" entry of 0 changes nothing; it does not switch off a debug mode that the command
  // line asked for.
  if (ini.hasDebug && ini.debug != 0) {
    g_Options.debug = true;
    // Keeps bit 0x10, drops the other bits and sets bit 2: 0x11 becomes 0x12, and 0x01 becomes
    // 0x02.
    g_Options.overlayFlags = (g_Options.overlayFlags & 0x10) | 2;
    g_Options.physicsDebugReports = true;
  }
  // Tested after the options file, which may just have switched the reports on; a value set
  // earlier counts too.
  if (g_Options.physicsDebugReports) Physics_InstallAssertHandler();

  DebugConsole->Output("Get Resolution\n");
  if (!ReadHeaderChunks()) return;

  DebugConsole->Output("Create Window\n");
  if (!Window_Create(Game_WindowWidth(), Game_WindowHeight())) {
    WarningConsole->Output("Failed to create mainwindow\n");
    return;
  }

  DebugConsole->Output("Init Graphics\n");
  Options_ApplyDisplayMode();
  DebugConsole->Output("GR_D3D_Init()\n");
  // The device is created on the window's handle, so it cannot come before Window_Create.
  if (!GR_D3D_InitForGame(g_MainWindow.handle, g_MainWindow.requestedWidth, g_MainWindow.requestedHeight)) return;
  DebugConsole->Output("Background_InitTextures()\n");
  // The texture steps need the device that has just been created.
  Background_InitTextures();
  DebugConsole->Output("Sprite_InitTextures()\n");
  Sprite_InitTextures();

  DebugConsole->Output("IO Init\n");
  IO_Init();
  VirtualKey_LoadIni(Shell_OptionsIni());
  DebugConsole->Output("Process Messages\n");
  MessagePump();
  DebugConsole->Output("Splash!\n");
  // Blocks the start-up for about two seconds when there is an image to show.
  Splash_Show();
  DebugConsole->Output("Start Frame\n");
  GR_StartFrame();
  DebugConsole->Output("Part Create Textures\n");
  Particle_CreateTextures();
  DebugConsole->Output("Debug Init Remote Interface\n");
  // A negative port means no debugger was asked for; port 0 still opens it.
  if (g_Options.debuggerPort >= 0) Debugger_Open(g_Options.debuggerPort);
  DebugConsole->Output("VM Init\n");
  VM_ResetBreakpoints();
  DebugConsole->Output("Create Score Form\n");
  DebugConsole->Output("Create Load Form\n");
  DebugConsole->Output("Do The Work\n");
  // The result is not needed: PrepareGame reports its own failures, and the skeleton errors below
  // are shown in either case.
  PrepareGame();

  int spineErrors = Skeleton_ErrorCount();
  if (spineErrors > 0) {
    char text[1024];
    // snprintf cuts the text to fit, so a very long last error loses its end but stays terminated.
    snprintf(text, sizeof text,
             "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
             spineErrors, Skeleton_LastError().c_str());
    Error_Show(text, false);
  }
}

bool PrepareGame() {
  // Seeds the C library's rand from the clock in whole seconds; two runs started within the same
  // second get the same sequence.
  srand(static_cast<unsigned>(time(nullptr)));
  Crc32_InitTable();
  DebugConsole->Output("LoadGameData()\n");
  if (!LoadGameChunks()) {
    OutputConsole->Output("Failed to load the game\n");
    return false;
  }
  // Must come before the steps below, since PrepareScripts already runs game code.
  Variable_Global_Init();
  Particle_InitShapes();
  DebugConsole->Output("PrepareGame()\n");

  // One row of the preparation table: what to log, what to call, and the message for the player. A
  // null message means that a false result does not stop the run.
  struct Step {
    const char* announced;
    bool (*run)();
    const char* failure;
  };
  // Run from top to bottom, so constants are defined before the scripts' game-start code runs.
  // Room_Prepare has no message, so its result is passed over.
  static const Step kSteps[] = {
      {"Extension_Prepare() \n", Extension_Prepare,
       "Failed to prepare extension packages."},
      {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
      {"Script_Prepare() \n", PrepareScripts, "Failed to compile the scripts."},
      {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
      {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
      {"Room_Prepare() \n", Room_Prepare, nullptr},
      {"Sound_Prepare() \n", Sound_Prepare, "Failed to prepare the sounds."},
  };
  for (const Step& step : kSteps) {
    DebugConsole->Output("%s", step.announced);
    // The call stands first in the condition, so a step without a message is still run.
    if (!step.run() && step.failure) {
      Dialog_Message(step.failure, Game_Name());
      return false;
    }
  }
  DebugConsole->Output("InitGraphics() \n");
  DebugConsole->Output("Finished PrepareGame() \n");
  DebugConsole->Output("Run_Start\n");
  // When GameStart refuses, neither the loop nor the profiler starts, yet PrepareGame still
  // returns true: the game was prepared.
  if (GameStart()) {
    MainLoop_Enter();
    Profiler_StartForRun();
  }
  Audio_PostStatusEvent();
  return true;
}

void Splash_Show() {
  if (g_Options.headless || Dialog_IsHeadless()) return;
  // The flag wins over the game's own picture: with it set, "splash.png" is not even looked for.
  bool builtin = (Game_InfoFlags() & kInfoBuiltinSplash) != 0;
  if (!builtin && !LoadSave_BundleFileExists("splash.png")) return;
  // Five frames with a 500 ms pause before all but the first, so four pauses and two seconds in
  // total.
  for (int frame = 0; frame < 5; ++frame) {
    if (frame > 0) os::SleepMillis(500);
    if (!Splash_DrawFrame(builtin)) break;
    // Handles window messages between the pauses, so the window still answers while the splash
    // blocks the start-up.
    MessagePump();
  }
  // Reached after an early break too, so the texture does not outlive the splash.
  Splash_Release();
}

// Order is the point of this function: what uses a resource goes before the resource. Before
// moving or adding a line, check what its free call still reaches, the graphics device and the
// window above all.
void SubsystemShutdown() {
  Gestures_Free();
  GC_FreeAll();
  // Runs between the collector's two calls: its objects are freed before this, its own shutdown
  // comes after.
  Ds_FreeAll();
  GC_Shutdown();
  AchievementCache_SaveAtShutdown();
  Debugger_Close();
  SocketTable_DestroyAll();
  Steam_Shutdown();
  HighScore_SaveIfChanged();
  Code_Constant_Free();
  Function_Free();
  MotionGrid_FreeAll();
  Rooms_Free();
  // Instances go while the object definitions they are made from still exist; Objects_Free follows
  // further down.
  Instances_FreeAll();
  Physics_FreeAll();
  PersistentList_Free();
  EventLists_Free();
  Objects_Free();
  Particle_Shutdown();
  Sprites_Free();
  VertexFormats_Free();
  // The device's side of the vertex buffers goes here, well before GR_D3D_Free;
  // VertexBuffer_FreeAll handles the buffers themselves later.
  VertexBuffer_FreeDeviceBuffers();
  VertexBatch_Free();
  Backgrounds_Free();
  Textures_FreeAll();
  Script_Free();
  Variable_BuiltIn_Free();
  Fonts_Free();
  GR_Text_Free();
  VertexBuffer_FreeAll();
  VertexFormatTable_Free();
  FileBin_CloseAll();
  TimeLines_Free();
  GameData_Free();
  Sound_FreeAll();
  Profiler_Free();
  // The device goes before the window it was created on.
  GR_D3D_Free();
  Window_Destroy();
  Gif_FreeAll();  // unfinished recordings, before the buffers they write into
  Buffers_DeleteAll();
  DLL_FreeAll();
  VM_Shutdown();
}

// Starts nothing itself: it rewrites the command line in g_RunState and raises restart. A
// requested change comes first, and the file to return to is used when none is pending. With
// neither, the state is left as it was.
void GameChange() {
  RunState& rs = g_RunState;
  const std::string& exe = GetExecutablePath();
  if (rs.gameChange.pending) {
    // Rebuilt as separate arguments: file names are never re-split or re-quoted.
    std::vector<std::string> line = {exe, "-game", rs.gameChange.newGame};
    std::string shown = "-game \"" + rs.gameChange.newGame + "\"";
    // With "b.win" as the new game and "a.win" to return to, the line becomes exe, -game, b.win,
    // -exit, a.win. The quotes are in the printed text alone.
    if (!rs.gameChange.returnFile.empty()) {
      line.push_back("-exit");
      line.push_back(rs.gameChange.returnFile);
      shown += " -exit \"" + rs.gameChange.returnFile + "\"";
    }
    printf("%s\n", shown.c_str());
    fflush(stdout);
    rs.commandLine = line;
    rs.launchedAsChild = true;
    rs.restart = true;
    // Copied out first, because the reset on the next line clears the prefix along with the
    // pending mark.
    const std::string savePrefix = rs.gameChange.savePrefix;
    rs.gameChange = PendingGameChange{};
    SetSavePrePend(savePrefix);
  } else if (!rs.exitFile.empty()) {
    rs.commandLine = {exe, "-game", rs.exitFile};
    rs.launchedAsChild = false;
    // An abort left by the ended game would otherwise carry over into the restarted run.
    g_Error.aborting = false;
    rs.restart = true;
    // Cleared so that the game returned to does not start itself again when it ends.
    rs.exitFile.clear();
    SetSavePrePend("");
    LoadSave_SetGameName("");
  }
}

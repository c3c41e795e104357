// The shell's rows of the lower layers' service tables and its entries of the core's
// contracts. See shell_service_rows.h.
#include "shell/shell_service_rows.h"

#include <memory>
#include <vector>

#include "audio/audio.h"
#include "core/dialog_hooks.h"
#include "core/error.h"
#include "core/file_reads.h"
#include "core/service_table.h"
#include "core/shell_hooks.h"
#include "data/ds.h"
#include "data/data_services.h"
#include "draw/draw_service_rows.h"
#include "draw/vertex_buffer.h"
#include "ext/extension.h"
#include "files/buffer_table.h"
#include "files/ini_file.h"
#include "files/files_services.h"
#include "files/loadsave.h"
#include "gamedata/game_data.h"
#include "gamedata/gamedata_services.h"
#include "gfx/gfx_services.h"
#include "physics/physics.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/surface.h"
#include "input/dialogs.h"
#include "input/input.h"
#include "input/input_services.h"
#include "input/virtual_keys.h"
#include "net/debugger.h"
#include "net/net.h"
#include "platform/os.h"
#include "platform/window.h"
#include "scene/async_events.h"
#include "scene/event.h"
#include "scene/motion_planning.h"
#include "scene/instance_commands.h"
#include "scene/object.h"
#include "scene/particle.h"
#include "scene/path.h"
#include "scene/room.h"
#include "scriptobj/js_object.h"
#include "scene/scene_service_rows.h"
#include "scene/scene_services.h"
#include "shell/command_line.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "shell/shell_state.h"
#include "scene/timeline.h"
#include "visual/font.h"
#include "visual/sprite.h"
#include "vm/vm.h"
#include "vm/vm_debug.h"
#include "vm/vm_services.h"

namespace {

// "options.ini" beside the game file, read once on first use and kept for the run.
const IniFile* OptionsIni() {
  // The file is read again when the working folder changes, as after a game change. That replaces
  // the object, so a pointer or reference obtained earlier must not be kept across the change.
  std::unique_ptr<IniFile>& ini = g_Shell.optionsIni;
  const std::string& dir = GameData_WorkingDir();
  if (!ini || g_Shell.optionsIniFolder != dir) {
    // The empty object and the folder are stored before the read. A missing file therefore leaves
    // an empty set of options that is not looked for again on each call, and the result is never
    // null.
    ini = std::make_unique<IniFile>();
    g_Shell.optionsIniFolder = dir;
    std::vector<uint8_t> bytes;
    // Without a working folder the bare name would be looked up in the process's current
    // directory, so nothing is read.
    if (!dir.empty() && os::ReadWholeFile(dir + "options.ini", bytes, true, kIniMaxBytes))
      ini->OpenFromString(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return ini.get();
}

// The live resources the "ResourceCounts" debug command reports.
int32_t ResourceCount(MiscResource which) {
  // A resource without a case here is reported as 0.
  switch (which) {
    case MiscResource::MotionGrids: return MotionGrid_Count();
    case MiscResource::Sprites: return Sprite_Count();
    case MiscResource::Surfaces: return Surface_Count();
    case MiscResource::Paths: return Path_Count();
    case MiscResource::Buffers: return Buffer_CountLive();
    case MiscResource::Fonts: return Font_Count();
    case MiscResource::Rooms: return Room_Count();
    case MiscResource::Timelines: return TimeLine_Count();
    case MiscResource::AudioEmitters: return Audio_CountEmitters();
    case MiscResource::ParticleSystems: return ParticleSystem_CountLoaded();
    case MiscResource::ParticleTypes: return ParticleType_CountLoaded();
    case MiscResource::ParticleEmitters: return ParticleEmitter_CountLoaded();
    default: return 0;
  }
}

// Like the other installers here, this fetches a copy of the layer's table, fills in the shell's
// rows and stores the whole copy back. Rows filled by others survive, but one set between the
// fetch and the store would be lost. The lambdas capture nothing: they read the globals when
// called, so rows installed at start-up still see the current state.
void InstallDataServices() {
  DataServices s = Data_GetServices();
  s.currentEvent = [](int32_t* object, int32_t* type, int32_t* number) {
    *object = g_Event.object;
    *type = g_Event.type;
    *number = g_Event.number;
  };
  s.performEvent = Event_Perform;
  s.performObjectEvent = Event_PerformObject;
  // -1 stands for an object that does not exist.
  s.objectParent = [](int32_t object) {
    const CObject* record = Object_Find(object);
    return record ? record->parentIndex : int32_t(-1);
  };
  s.objectExists = [](int32_t object) { return Object_Find(object) != nullptr; };
  s.gameClockTarget = [] { return g_GameClock.target; };
  s.gameClockGetFPS = [] { return g_GameClock.GetFPS(); };
  s.gameClockSetFPS = [](double fps) { g_GameClock.SetFPS(fps); };
  // The result is used without a null test because OptionsIni always makes an object; with no
  // file, the section is simply not found.
  s.optionsHasSection = [](const char* section) { return OptionsIni()->FindSection(section) != nullptr; };
  s.optionsReadString = [](const char* section, const char* key, const char* fallback) {
    return OptionsIni()->ReadString(section, key, fallback);
  };
  // The trace switch is the one "-vmtrace" sets; nothing reads it.
  s.setVMTrace = [](bool on) { g_Options.vmTrace = on; };
  s.setVMIgnoreBadRefs = VM_SetIgnoreBadRefs;
  // There is no system debugger to break into: the switch is only kept.
  s.setBreakOnError = [] { g_Error.breakOnError = true; };
  s.resourceCount = ResourceCount;
  s.debuggerWantsMessages = Debugger_WantsMessages;
  s.debuggerQueueMessage = Debugger_QueueMessage;
  s.debuggerRestarting = Debugger_IsRestarting;
  s.debuggerModal = Debugger_Modal;
  Data_SetServices(s);
}

void InstallFilesServices() {
  FilesServices s = Files_GetServices();
  s.commandLineArguments = CommandLine_Arguments;
  s.messagePump = MessagePump;
  Files_SetServices(s);
}

void InstallSceneServices() {
  SceneServices s = Scene_GetServices();
  s.wait = [](int64_t micros) { Timing_Wait(micros); };
  s.inputClear = IO_Clear;
  s.virtualKeysFreeAll = VirtualKey_FreeAll;
  // Saving and loading go to input's state functions, while freeing goes to the virtual keys
  // themselves.
  s.virtualKeysSave = IO_SaveState;
  s.virtualKeysLoad = IO_LoadState;
  s.setWindowCursor = Window_SetCursor;
  s.mouseWindowPosition = [](int32_t* x, int32_t* y) {
    *x = IO_MouseWindowX(0);
    *y = IO_MouseWindowY(0);
  };
  s.pointerInWindow = IO_PointerInWindow;
  Scene_SetServices(s);
}

void InstallInputServices() {
  InputServices s = Input_GetServices();
  s.messagePump = MessagePump;
  s.postKey = [](int scancode, bool down) {
    // The handle is 0 before the window is created and after it is destroyed; a key posted then is
    // dropped.
    if (g_MainWindow.handle) win::InjectKey(g_MainWindow.handle, scancode, down);
  };
  s.windowActive = Window_IsActive;
  // The pointer leads into the string Window_GetCaption refers to, so it is good only until the
  // caption changes.
  s.windowCaption = [] { return Window_GetCaption().c_str(); };
  Input_SetServices(s);
}

void InstallGamedataServices() {
  GamedataServices s = Gamedata_GetServices();
  s.setWindowColour = Window_SetColour;
  Gamedata_SetServices(s);
}

void InstallVMServices() {
  VMServices s = VM_GetServices();
  s.messagePump = MessagePump;
  s.windowToFront = Window_BringToFront;
  VM_SetServices(s);
  Debugger_InstallServices();
}

void InstallGfxServices() {
  GfxServices s = Gfx_GetServices();
  s.pumpMessages = MessagePump;
  s.waitMicroseconds = [](int64_t micros) { Timing_WaitMicroseconds(micros); };
  // Gives the style for use out of fullscreen, which differs from the window's actual style when
  // it was created fullscreen.
  s.windowedStyle = [] { return g_MainWindow.windowedStyle; };
  // True exactly when the next Window_TickResetCountdown call will reset the display, not during
  // the frames that count down to it.
  s.displayResetDue = [] { return g_MainWindow.resetCountdown == 1; };
  // Turns a left click into screen coordinates. With a window 1280 wide and a screen 640 wide, a
  // mouse x of 320 becomes 320 * 640 / 1280 = 160. The product comes first because the integer
  // division 320 / 1280 would give 0. A window size of 0, which means it could not be read, leaves
  // the position unscaled instead of dividing by zero. Without a click, x and y are not touched.
  s.overlayClick = [](int* x, int* y) {
    if (!IO_ButtonPressed(1, 0)) return false;
    int width = 0, height = 0;
    GR_GetScreenSize(&width, &height);
    const int ww = Window_GetWidth(), wh = Window_GetHeight();
    *x = ww > 0 ? IO_MouseWindowX(0) * width / ww : IO_MouseWindowX(0);
    *y = wh > 0 ? IO_MouseWindowY(0) * height / wh : IO_MouseWindowY(0);
    return true;
  };
  s.overlayMarker = [] { return g_Objects.overlayMarker != 0; };
  Gfx_SetServices(s);
}

}  // namespace

// The reference is good until the working folder changes and a later call reads the options again.
const IniText& Shell_OptionsIni() { return *OptionsIni(); }

// Fills the core's three hook tables, each starting from a copy of the current one so that entries
// not named here stay as they were.
void Shell_InstallCoreServices() {
  ShellHooks s = g_ShellHooks;
  s.beforeDialog = GR_Display_BeforeDialog;
  s.pumpMessages = MessagePump;
  // A key held when an error dialog opened would otherwise stay held after it closed.
  s.clearInput = IO_Clear;
  // An error the player aborts on stops the run at the end of the frame.
  s.requestAbort = [] {
    // The room request stops the run through the frame, and the posted quit is found by the next
    // message pump. The game-end hook below makes only a room request, since the process is to go
    // on with the parent game.
    g_RunState.roomRequest = kRoomStopRun;
    Window_PostQuit();
  };
  // In a game started by a game change, a fatal error ends that game and the parent returns.
  s.requestGameEnd = [] { g_RunState.roomRequest = kRoomEndGame; };
  // Release mode switches the grid accessors and the vertex writers between their checked
  // and trusting forms.
  s.checksChanged = [](bool checks) {
    DsGrid_RegisterAccessors(checks);
    SetVertexWriterFunctions(checks);
  };
  // The text is passed as an argument, not as the format, so a percent sign in it is printed as it
  // is.
  s.allocationFailed = [](const char* text) { Error_Fatal("%s", text); };
  ShellHooks_Set(s);
  FileReads files = g_FileReads;
  files.readFile = LoadSave_ReadFileAnywhere;
  FileReads_Set(files);
  DialogHooks dialogs = g_DialogHooks;
  dialogs.codeError = Dialogs_CodeError;
  DialogHooks_Set(dialogs);
}

// The shell's own rows go in first, then the modules that install theirs themselves. A new
// installer in this file takes effect only once it is called from here.
void Shell_InstallServices() {
  InstallDataServices();
  InstallFilesServices();
  InstallGfxServices();
  InstallSceneServices();
  InstallInputServices();
  InstallGamedataServices();
  InstallVMServices();
  ScriptObjects_Install();
  VM_InstallServices();
  Draw_InstallServices();
  Scene_InstallServices();
  Physics_InstallServices();
  Extension_InstallServices();
}

// The runtime error path: every runtime error of the engine and of game code ends here.
//
// Error_Fatal formats a message, Error_Report composes the report (the running event,
// the text, the script call stack from the stack-trace nodes), Error_Show prints
// "ERROR!!! :: <report>" on the output console, keeps it as the last error and asks the
// "Code Error" dialog; a fatal error then ends the run.
//
// The error path reads what other subsystems know (room and object names, the bytecode
// frame, the input state) through the core's small contracts (core/scene_names.h,
// core/running_code.h, core/shell_hooks.h ...), so the core stays free of
// their code.
#pragma once
#include <cstdint>
#include <string>

// ---- stack trace -------------------------------------------------------------------------
// Every native game function pushes one node in its own frame on entry and pops it on
// every exit; before each statement it stores the statement's line.
struct StackTraceNode {
  StackTraceNode* previous;
  const char* name;   // e.g. "twl_Script_initvalues"
  int32_t line;       // negative when unknown
};
extern StackTraceNode* g_StackTraceHead;   // innermost node; null when no game code runs

inline void StackTrace_Push(StackTraceNode* node, const char* name) {
  node->previous = g_StackTraceHead;
  node->name = name;
  node->line = 0;
  g_StackTraceHead = node;
}
inline void StackTrace_Pop(StackTraceNode* node) { g_StackTraceHead = node->previous; }

// Push on construction, pop on every exit (normal or unwinding).
struct StackTraceScope {
  explicit StackTraceScope(const char* name) { StackTrace_Push(&node, name); }
  ~StackTraceScope() { StackTrace_Pop(&node); }
  StackTraceScope(const StackTraceScope&) = delete;
  StackTraceScope& operator=(const StackTraceScope&) = delete;
  void Line(int32_t line) { node.line = line; }
  StackTraceNode node;
};

// ---- error state ---------------------------------------------------------------------------
struct ErrorState {
  bool quiet = false;           // while set, Error_Fatal only sets `errorFlag`
  bool errorFlag = false;       // a fatal error was swallowed by `quiet`; cleared per code run
  bool errorOccurred = false;   // set by every shown error (`error_occurred`)
  std::string lastError;        // text of the last shown error (`error_last`)
  bool aborting = false;        // an error aborted the game: nothing more is shown
  bool dialogsEnabled = true;   // "-noerrors" clears it until the options reset
  bool headless = false;        // "-headless": never any dialog
  bool abortOnAllErrors = false;  // game option: every error aborts
  bool childOfGameChange = false; // a fatal error requests the game's end instead of exiting
  bool breakOnError = false;    // debug_event "BreakOnError"; no system debugger here reads it
};
extern ErrorState g_Error;

// Sets the quiet switch for a scope, restoring the previous state.
struct QuietErrorScope {
  QuietErrorScope() : previous(g_Error.quiet) { g_Error.quiet = true; }
  ~QuietErrorScope() { g_Error.quiet = previous; }
  bool previous;
};

// What event dispatch is running, for the report's heading.
constexpr int32_t ERROR_EVENT_SHADER = -1;
constexpr int32_t ERROR_EVENT_ROOM_CREATION = -2;
constexpr int32_t ERROR_EVENT_GAME_START = -3;  // the game-start code list and script bodies
constexpr int32_t ERROR_EVENT_TIMELINE = 100000;
struct ErrorEventContext {
  int32_t eventType = 0;     // event type, or one of the ERROR_EVENT_* values
  int32_t eventNumber = 0;   // timeline: the time step
  int32_t eventObject = -1;  // object index; timeline: the timeline index
  int32_t actionIndex = 0;
  int32_t room = -1;
  bool vertexShader = false; // shader case: which stage failed
  const char* shaderName = "";
};
extern ErrorEventContext g_ErrorEventContext;

// The running bytecode frame, as the interpreter describes it for a report.
struct ErrorVMFrame {
  const char* codeName = nullptr;    // the frame's code name
  bool hasLineTable = false;
  const char* sourceName = nullptr;  // from the line table; may be null
  int32_t line = 0;
  const char* sourceLine = "";       // text of that source line
};

// ---- the error calls -------------------------------------------------------------------------
void Error_Fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Error_Report(const char* text, bool fatal);
void Error_Show(const char* text, bool abort);
// Shows the "Code Error" dialog; true when the player chose Abort.
bool ErrorDialog_Show(const char* text, bool allowIgnore);
// The text as the dialog's edit box shows it: a rule line first, CR/LF pairs as one
// line break, tabs as seven spaces.
std::string ErrorDialog_FormatText(const char* text);
// The last shown error's text ("" when none).
const char* Error_LastText();
// Forgets the last error and clears the latches (game change, tests).
void Error_ResetState();


// ---- names of events, keys and buttons in reports --------------------------------------------
const char* Event_NameForError(int32_t type, int32_t number);
const char* Key_NameForError(int32_t key);
const char* MouseEvent_NameForError(int32_t number);
const char* OtherEvent_NameForError(int32_t number);
const char* AsyncEvent_NameForError(int32_t number);

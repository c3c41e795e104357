// The builtin variables: the registry fill at start-up (Variable_BuiltIn_Init, declared
// in services.h) and what other layers need of them.
#pragma once
#include <cstdint>
#include <string>

struct RValue;

void Variable_BuiltIn_AddInstanceVariables();
void Variable_BuiltIn_AddGlobalVariables();
// The platform's rows (os_type, os_version, browser_width, ...): after the global list.
void Variable_BuiltIn_AddPlatformVariables();

// Sets `working_directory` from the game file's path (once per run: a later call keeps
// the first folder). Writes the "pwd" lines to the debug console.
void Variable_BuiltIn_InitWorkingDirectory(const std::string& gameFilePath);
void Variable_BuiltIn_ResetWorkingDirectory();  // shutdown and tests
const std::string& Variable_BuiltIn_WorkingDirectory();
// result := a new string of `text` with a separator appended when it has none at its end.
void Variable_BuiltIn_DirectoryString(RValue* result, const std::string& text);

// The builtin variables' own state. One instance, g_BuiltinVars.
struct BuiltinVarState {
  // Set when show_score is written (and by action_set_caption); kept in saved games.
  bool captionChanged = false;
  // `working_directory`: the game file's folder with its separator, empty for a bare file
  // name; set once a run by Variable_BuiltIn_InitWorkingDirectory (workingDirectorySet),
  // forgotten by Variable_BuiltIn_ResetWorkingDirectory.
  std::string workingDirectory;
  bool workingDirectorySet = false;
};
extern BuiltinVarState g_BuiltinVars;

// The dialogs the error path and the core's messages show. The shell fills the "Code
// Error" dialog with the dialog layer's (Shell_InstallCoreServices).
//
// A missing entry: the "Code Error" dialog becomes a line on the debug console and the
// answer Abort, so a headless run never blocks; a message goes to the platform's message
// box.
#pragma once

enum CodeErrorAnswer { CodeError_Abort = 1, CodeError_Ignore = 0 };

struct DialogHooks {
  // Shows the "Code Error" dialog (text as its edit box shows it) and answers the
  // player's choice.
  CodeErrorAnswer (*codeError)(const char* text, bool allowIgnore);
  void (*message)(const char* text);  // a message box (the platform's stand-in)
};

extern DialogHooks g_DialogHooks;  // the live contract
const DialogHooks& DialogHooks_Default();
void DialogHooks_Set(const DialogHooks& hooks);

// The "Code Error" dialog as the error path sees it: shows the report (text: the converted
// edit-box text; allowIgnore: the Ignore button is offered) and answers what the player
// chose.
CodeErrorAnswer Dialog_CodeError(const char* text, bool allowIgnore);

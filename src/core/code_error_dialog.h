// The "Code Error" dialog as the error path sees it: one call that shows the report
// and answers what the player chose. The dialog layer installs its own handler; until
// one is installed the report is printed and the answer is Abort, so a headless run
// never blocks.
#pragma once

enum CodeErrorAnswer { CodeError_Abort = 1, CodeError_Ignore = 0 };

// text: the converted edit-box text; allowIgnore: the Ignore button is offered.
typedef CodeErrorAnswer (*CodeErrorDialogFn)(const char* text, bool allowIgnore);

CodeErrorAnswer Dialog_CodeError(const char* text, bool allowIgnore);
// nullptr restores the printing stand-in.
void Dialog_SetCodeErrorHandler(CodeErrorDialogFn handler);

// The "Code Error" dialog as the error path sees it: one call that shows the report
// and answers what the player chose. The dialog layer fills its row of the core's
// dialog contract (core/dialog_hooks.h); until it does the report is printed and the answer is Abort, so a
// headless run never blocks.
#pragma once

enum CodeErrorAnswer { CodeError_Abort = 1, CodeError_Ignore = 0 };

// text: the converted edit-box text; allowIgnore: the Ignore button is offered.
CodeErrorAnswer Dialog_CodeError(const char* text, bool allowIgnore);

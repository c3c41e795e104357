// The dialog builtins: message, question, text and login dialogs, modal and asynchronous
// (answered as Other event 63), and the open and save file dialogs. Each group registers
// its rows where the interaction family's order puts them.
#pragma once
#include <cstdint>
#include <string>

#include "core/dialog_hooks.h"

void Dialogs_RegisterMessageRows();  // show_message .. show_error
void Dialogs_RegisterInputRows();    // get_integer .. get_login_async
void Dialogs_RegisterFileRows();     // get_open_filename .. get_save_filename_ext

// The "Code Error" box: the report with Abort, Ignore (when allowed), Copy (the text to the
// clipboard) and Clear; closed or unanswered it answers Abort.
CodeErrorAnswer Dialogs_CodeError(const char* text, bool allowIgnore);

// The save dialog's default extension taken from a filter ("" for none).
std::string FileDialog_DefaultExtension(const std::string& filter);

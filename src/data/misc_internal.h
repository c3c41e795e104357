// Inside the miscellaneous family: the rows of its file for the process and the clipboard.
#pragma once

void Misc_AddProgramFunctions();    // set_program_priority
void Misc_AddClipboardFunctions();  // clipboard_has_text, clipboard_set_text, clipboard_get_text

// Inside the miscellaneous family: the rows it registers for other subsystems, in the
// family's order, until those subsystems take them over.
#pragma once

void Misc_AddExternalFunctions();   // external_define ... external_call8
void Misc_AddWindowFunctions();     // window_handle, window_device
void Misc_AddCallStackFunction();   // debug_get_callstack
void Misc_AddProgramFunctions();    // set_program_priority, set_application_title
void Misc_AddGifFunctions();        // gif_add_surface, gif_save, gif_save_buffer, gif_open
void Misc_AddClipboardFunctions();  // clipboard_has_text, clipboard_set_text, clipboard_get_text

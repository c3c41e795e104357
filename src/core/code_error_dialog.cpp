/*
 * Passes the report to the dialog hook, with null text replaced by an empty string.
 */
#include "core/code_error_dialog.h"

#include "core/dialog_hooks.h"

CodeErrorAnswer Dialog_CodeError(const char* text, bool allowIgnore) {
  return g_DialogHooks.codeError(text ? text : "", allowIgnore);
}

#include "core/code_error_dialog.h"

#include "core/core_services.h"

CodeErrorAnswer Dialog_CodeError(const char* text, bool allowIgnore) {
  return Core_GetServices().dialogs.codeError(text ? text : "", allowIgnore);
}

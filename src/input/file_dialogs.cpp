// The open and save file dialogs. The chosen path may lie outside the save area, so it is
// entered into the file layer's allow-lists: the file builtins may then read the file the
// player chose to open, or write the one chosen to save, and nothing else beside them.
#include <string>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "files/loadsave.h"
#include "gfx/gr_device.h"
#include "input/dialogs.h"
#include "input/input.h"
#include "platform/dialogs.h"

namespace {

// The default file name is cut to the dialog's 260-byte file buffer.
constexpr size_t kFileNameBytes = 259;

const char* Arg(RValue* arg, int index) {
  const char* s = VXGS(arg, index);
  return s ? s : "";
}

// The filter's first pattern's extension: the text after the first "." that follows the
// first "|", up to the next separator; "" without one.
std::string DefaultExtensionOf(const std::string& filter) {
  const size_t bar = filter.find('|');
  if (bar == std::string::npos) return "";
  const size_t dot = filter.find('.', bar + 1);
  if (dot == std::string::npos) return "";
  const size_t end = filter.find_first_of("|;", dot + 1);
  return filter.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
}

// A name typed without an extension gets the filter's, as the save dialog adds it.
std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty() || extension.find_first_of("*?") != std::string::npos) return path;
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + extension;
}

void AskFile(RValue& result, RValue* arg, bool save, bool extended) {
  DialogInput r;
  r.kind = save ? DialogInputKind::SaveFile : DialogInputKind::OpenFile;
  r.filter = Arg(arg, 0);
  r.defaultText = Arg(arg, 1);
  if (r.defaultText.size() > kFileNameBytes) r.defaultText.resize(kFileNameBytes);
  if (extended) {
    r.folder = Arg(arg, 2);
    r.caption = Arg(arg, 3);
  }
  GR_Display_BeforeDialog();
  DialogInputAnswer a;
  Dialog_Input(r, &a);
  std::string path;
  if (a.ok && !a.text.empty()) {
    path = save ? WithDefaultExtension(a.text, DefaultExtensionOf(r.filter)) : a.text;
    AllowList_AddPath(save ? ALLOW_SAVE : ALLOW_BUNDLE, path.c_str(), 0);
  }
  RValue_SetString(&result, path.c_str());
  IO_Clear();
}

BUILTIN(F_GetOpenFilename) { AskFile(result, arg, false, false); }
BUILTIN(F_GetSaveFilename) { AskFile(result, arg, true, false); }
BUILTIN(F_GetOpenFilenameExt) { AskFile(result, arg, false, true); }
BUILTIN(F_GetSaveFilenameExt) { AskFile(result, arg, true, true); }

}  // namespace

std::string FileDialog_DefaultExtension(const std::string& filter) { return DefaultExtensionOf(filter); }

void Dialogs_RegisterFileRows() {
  Function_Add("get_open_filename", F_GetOpenFilename, 2);
  Function_Add("get_save_filename", F_GetSaveFilename, 2);
  Function_Add("get_open_filename_ext", F_GetOpenFilenameExt, 4);
  Function_Add("get_save_filename_ext", F_GetSaveFilenameExt, 4);
}

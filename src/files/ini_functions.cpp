// The ini_* builtins: thin wrappers over the open ini file of game code.
#include <string>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/math_builtin_args.h"
#include "files/files_report.h"
#include "files/ini_file.h"

namespace {

// The VM does not hold game code to the registered count: a short call gets undefined values.
#define NEED_ARGS(n)  \
  RValue padded_[n];  \
  arg = Args_AtLeast(argc, arg, n, padded_)

// The text tells the kinds of access apart: lookups, writes and deletions each have their own. The
// first two match what Ini_ReadReal and Ini_WriteReal report, so every path gives the same
// message.
const char kReadUndefined[] = "Trying to read from undefined INI file";
const char kWriteUndefined[] = "Trying to write to undefined INI file";
const char kChangeUndefined[] = "Trying to change undefined INI file";

// The open file, or null after the given report.
IniFile* OpenOrReport(const char* report) {
  IniFile* ini = Ini_Current();
  // The report is non-fatal, so null comes back and the caller must return. Result then stays as
  // it was on entry.
  if (!ini) Files_ReportError(report);
  return ini;
}

}  // namespace

void F_ini_open(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(1);
  Ini_Open(VXGS(arg, 0));
}

void F_ini_open_from_string(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // A missing text opens an empty file.
  bool none = argc < 1 || arg[0].Kind() == VALUE_UNDEFINED || arg[0].Kind() == VALUE_NULL;
  // Whatever was open is closed first, and stored if dirty. The new file has no name, so its
  // changes are never written to disk; ini_close only hands back the text.
  Ini_OpenFromString(none ? "" : VXGS(arg, 0));
}

void F_ini_close(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // "" stands for nothing open as well as for a failed store; having nothing open is not reported
  // here.
  std::string text = Ini_Close();
  RValue_SetStringN(&Result, text.data(), text.size());
}

void F_ini_read_string(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(3);
  IniFile* ini = OpenOrReport(kReadUndefined);
  if (!ini) return;
  if (IniKey* k = ini->FindKey(VXGS(arg, 0), VXGS(arg, 1))) {
    RValue_SetStringN(&Result, k->value.data(), k->value.size());
    return;
  }
  // Only a missing key gets here. The default is converted to text, so a numeric default also
  // comes back as a string.
  RValue_SetString(&Result, RValue_ToTempString(&arg[2]));
}

void F_ini_read_real(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(3);
  double def = VXGR(arg, 2);
  if (!Ini_Current()) {
    // Null section and key are fine here: with no file open, Ini_ReadReal returns before looking
    // them up.
    Ini_ReadReal(nullptr, nullptr, def);  // reports
    RValue_SetReal(&Result, def);
    return;
  }
  const char* section = VXGS(arg, 0);
  const char* key = VXGS(arg, 1);
  // The default covers a missing key only. A value is read by strtod: "12abc" gives 12 and "abc"
  // gives 0.
  RValue_SetReal(&Result, Ini_ReadReal(section, key, def));
}

void F_ini_write_string(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(3);
  IniFile* ini = OpenOrReport(kWriteUndefined);
  if (!ini) return;
  const char* section = VXGS(arg, 0);
  const char* key = VXGS(arg, 1);
  // This is IniFile's own WriteString, so section "SYSTEM_COMMAND" with key "INI_FILE_FLUSH" and
  // value "NOW" stores the file at once instead of adding a key.
  ini->WriteString(section, key, VXGS(arg, 2));
}

void F_ini_write_real(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(3);
  if (!Ini_Current()) {
    Files_ReportError(kWriteUndefined);
    return;
  }
  const char* section = VXGS(arg, 0);
  const char* key = VXGS(arg, 1);
  // Stored with "%f", six decimals: 0.1 becomes "0.100000" and 0.0000001 becomes "0.000000".
  Ini_WriteReal(section, key, VXGR(arg, 2));
}

void F_ini_key_exists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(2);
  IniFile* ini = OpenOrReport(kReadUndefined);
  if (!ini) return;
  const char* section = VXGS(arg, 0);
  // Only presence counts: a key whose value is empty still gives 1.
  RValue_SetReal(&Result, ini->FindKey(section, VXGS(arg, 1)) ? 1.0 : 0.0);
}

void F_ini_section_exists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(1);
  IniFile* ini = OpenOrReport(kReadUndefined);
  if (!ini) return;
  RValue_SetReal(&Result, ini->FindSection(VXGS(arg, 0)) ? 1.0 : 0.0);
}

void F_ini_key_delete(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(2);
  IniFile* ini = OpenOrReport(kChangeUndefined);
  if (!ini) return;
  const char* section = VXGS(arg, 0);
  ini->DeleteKey(section, VXGS(arg, 1));
}

void F_ini_section_delete(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  NEED_ARGS(1);
  IniFile* ini = OpenOrReport(kChangeUndefined);
  if (!ini) return;
  ini->DeleteSection(VXGS(arg, 0));
}

void InitIniFunctions() {
  // The last number is not enforced on game code, so a function that indexes arg must pad to that
  // count with NEED_ARGS or test argc itself.
  Function_Add("ini_open", F_ini_open, 1);
  Function_Add("ini_open_from_string", F_ini_open_from_string, 1);
  Function_Add("ini_close", F_ini_close, 0);
  Function_Add("ini_read_string", F_ini_read_string, 3);
  Function_Add("ini_read_real", F_ini_read_real, 3);
  Function_Add("ini_write_string", F_ini_write_string, 3);
  Function_Add("ini_write_real", F_ini_write_real, 3);
  Function_Add("ini_key_exists", F_ini_key_exists, 2);
  Function_Add("ini_section_exists", F_ini_section_exists, 1);
  Function_Add("ini_key_delete", F_ini_key_delete, 2);
  Function_Add("ini_section_delete", F_ini_section_delete, 1);
}

// load_csv: a comma-separated file into a new ds_grid of strings, one row per line.
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "data/math_builtin_args.h"
#include "files/files_report.h"
#include "files/json.h"
#include "files/loadsave.h"

namespace {

// Cuts the text into lines: CR, LF and CR LF end a line; text after the last line end is
// one more line. A line end closes its line rather than opening the next one, so a file
// ending with a line break has no empty last line (and an empty file has no lines).
std::vector<std::string> SplitLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  size_t start = 0, i = 0, n = bytes.size();
  while (i < n) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      lines.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, i - start);
      if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, n - start);
  return lines;
}

// The fields of one line. A double quote opens a quoted part only at the start of a field
// and closes it only before a comma or the line end; other double quotes count in pairs,
// each pair giving one.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false, fieldStart = true;
  size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    char c = line[i];
    if (c == '"') {
      bool closes = i + 1 == n || line[i + 1] == ',';
      if (fieldStart) {
        quoted = true;
      } else if (quoted && closes) {
        quoted = false;
      } else if (i + 1 < n && line[i + 1] == '"') {
        field.push_back('"');
        ++i;
      }
      fieldStart = false;
      continue;
    }
    if (c == ',' && !quoted) {
      fields.push_back(field);
      field.clear();
      fieldStart = true;
      continue;
    }
    field.push_back(c);
    fieldStart = false;
  }
  fields.push_back(field);
  return fields;
}

}  // namespace

// (file name) -> ds_grid index, or -1 when the file is in neither place.
int32_t CSV_LoadToGrid(const char* name) {
  std::vector<uint8_t> bytes;
  bool ok = false;
  if (LoadSave_SaveFileExists(name))
    ok = LoadSave_ReadSaveFile(name, bytes);
  else if (LoadSave_BundleFileExists(name))
    ok = LoadSave_ReadBundleFile(name, bytes);
  if (!ok) return -1;
  std::vector<std::string> lines = SplitLines(bytes);
  size_t width = lines.empty() ? 1 : SplitFields(lines[0]).size();
  if (width > size_t(INT32_MAX) || lines.size() > size_t(INT32_MAX) ||
      uint64_t(width) * lines.size() > uint64_t(INT32_MAX))
    return -1;
  int32_t index = DsGrid_Create(int32_t(width), int32_t(lines.size()));
  int32_t count = 0;
  CDS_Grid** table = DsGrid_GetTable(&count);
  CDS_Grid* grid = index >= 0 && index < count ? table[index] : nullptr;
  if (!grid) return -1;
  for (size_t y = 0; y < lines.size(); ++y) {
    std::vector<std::string> fields = SplitFields(lines[y]);
    // A line with more fields than the first has nowhere to put the rest.
    for (size_t x = 0; x < fields.size() && x < width; ++x) {
      RValue v;
      RValue_MakeStringN(&v, fields[x].data(), fields[x].size());
      grid->SetCell(int32_t(x), int32_t(y), &v);
      RValue_Free(&v);
    }
  }
  return index;
}

void F_load_csv(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  RValue padded[1];
  arg = Args_AtLeast(argc, arg, 1, padded);
  RValue_SetReal(&Result, -1.0);
  if (arg[0].Kind() != VALUE_STRING) {
    Files_ReportError("load_csv - parameter should be a filename");
    return;
  }
  RValue_SetReal(&Result, CSV_LoadToGrid(VXGS(arg, 0)));
}

void InitCsvFunctions() { Function_Add("load_csv", F_load_csv, 1); }

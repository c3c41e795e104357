/*
 * Starts the profiler for a run and turns its totals and section records into a text table.
 * Profiler_StartForRun picks the mode and hands Profiler_Init the resolved path. At the end of the
 * run Profiler_WriteDump asks the profiler, not the options, for the path, builds the text through
 * Profiler_DumpText and writes it in one go. Times come in as microseconds and go out as
 * milliseconds.
 */
#include "shell/profiler_dump.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "files/loadsave.h"
#include "gamedata/code.h"
#include "gamedata/game_data.h"
#include "input/platform_families.h"
#include "platform/os.h"

namespace {

void Line(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Adds the newline itself, so a format that ends in one leaves a blank line. Text beyond 1022
// characters is cut off.
void Line(std::string& out, const char* fmt, ...) {
  char line[1023];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  out += line;
  out += '\n';
}

const char* PlatformName() {
  switch (int(OS_GetType())) {
    case 0: return "Win32";
    case 1: return "MacOS";
    case 6: return "Linux";
    default: return "?";
  }
}

// The record's index means something different for each kind: a routine label, a code entry or a
// row of the builtin table. A name that cannot be found gives "<?>", so the row still appears with
// its times.
std::string SectionName(const ProfileRecord& r, const std::unordered_map<int32_t, std::string>& codeNames) {
  switch (r.kind) {
    case PROFILE_ROUTINE: {
      const char* label = Profiler_Label(r.index);
      return label ? "[" + std::string(label) + "]" : "<?>";
    }
    case PROFILE_CODE: {
      auto it = codeNames.find(r.index);
      return it != codeNames.end() && !it->second.empty() ? it->second : "<?>";
    }
    case PROFILE_BUILTIN: {
      const BuiltinFunctionRow* row = r.index < Function_Count() ? Function_Row(r.index) : nullptr;
      return row && row->name ? row->name : "<?>";
    }
    default: return "<?>";
  }
}

}  // namespace

void Profiler_StartForRun() {
  const std::string& file = g_Options.profileDumpFile;
  if (file.empty()) {
    Profiler_Init("", 0, !GameData_Version2());
    return;
  }
  std::string path = file;
  // Only a bare name is moved to the save area; a name with either kind of slash is used as given.
  if (file.find('/') == std::string::npos && file.find('\\') == std::string::npos) LoadSave_GetSavePath(path, file.c_str());
  if (path.size() > 1024) path.resize(1024);
  Profiler_Init(path, g_Options.profileDumpFrames, false);
}

std::string Profiler_DumpText() {
  std::unordered_map<int32_t, std::string> codeNames;
  for (CCode* c = Code_ListHead(); c; c = c->next)
    if (c->index >= 0) codeNames[c->index] = c->name;
  const ProfileTotals t = Profiler_Totals();
  const float frames = float(t.frames);
  std::string out;
  Line(out, "%s (%s)\n", g_RunState.gameFile.c_str(), PlatformName());
  Line(out, "%-30s %d", "Frame Count:", t.frames);
  Line(out, "%-30s %d", "Frame total ms:", int(float(t.frameMicros) / 1000.0f));
  Line(out, "%-30s %.2f", "Average frame time(ms):", double(float(t.frameMicros) / 1000.0f / frames));
  Line(out, "%-30s %.2f", "Average step time(ms):", double(float(t.stepMicros) / 1000.0f / frames));
  Line(out, "%s", "");
  Line(out, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
  for (const ProfileRecord& r : Profiler_Aggregate()) {
    // For 30000 microseconds over 60 frames and 120 calls, this gives 0.5 ms per frame, 0.25 ms
    // per call and 2 calls per frame.
    const float perFrame = float(r.micros) / frames * 0.001f;
    const float perCall = r.count ? float(r.micros) / float(r.count) * 0.001f : 0.0f;
    Line(out, "%-50s %-12.3f %-12.3f %.3f", SectionName(r, codeNames).c_str(), double(perFrame), double(perCall),
         double(float(r.count) / frames));
  }
  return out;
}

bool Profiler_WriteDump() {
  const std::string& path = Profiler_DumpPath();
  DebugConsole->Output("Dumping profile data to %s\n", path.c_str());
  const std::string text = Profiler_DumpText();
  // The tests run in order: an empty path fails before a folder is made, and the folder must exist
  // before the file is written.
  if (path.empty() || !Directory_CreateForFile(path.c_str()) || !os::WriteWholeFileAtomic(path, text.data(), text.size())) {
    DebugConsole->Output("...FAILED to open file\n");
    return false;
  }
  return true;
}

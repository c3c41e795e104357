#include "files/buffer_groups.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/math_builtin_args.h"
#include "files/async_queue.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/files_report.h"
#include "files/loadsave.h"

namespace {

struct AsyncEntry {
  int buffer = -1;             // loads
  std::string fileName;
  std::vector<uint8_t> data;   // saves: the bytes as they were when the save was asked for
  int size = 0;
  int offset = 0;
};

struct AsyncSaveLoadRequest {
  int32_t id = 0;
  std::vector<AsyncEntry> entries;  // newest first
  std::string group;
  bool save = false;
  int status = 1;  // 1 success, 0 failure
  bool inGroup = false;
};

struct GroupOptions {
  std::string subtitle;
  std::string slotTitle;
  bool showDialog = false;
  int padIndex = 0;
  int slotSize = 0;
  int outOfSpaceMessage = 0;
  int accountIndex = -1;
};

void DefaultSink(int eventNumber, int32_t map) { Async_PostEvent(map, eventNumber); }

// The async save and load state, main thread only: one instance.
struct GroupState {
  bool open = false;  // a group is open (buffer_async_group_begin .. _end)
  std::string name;   // the open group's name
  std::vector<AsyncEntry> saves;  // the open group's saves, newest first
  std::vector<AsyncEntry> loads;  // the open group's loads, newest first
  GroupOptions options;           // the open group's options (buffer_async_group_option)
  std::vector<AsyncSaveLoadRequest> requests;  // started, not yet run; oldest first
  int32_t nextId = 0;  // the id the next request gets; ids only grow, even across a reset
  AsyncEventSink sink = DefaultSink;  // where a finished request's event goes; kept across a reset
} g_groups;

#define NEED_ARGS(n)  \
  RValue padded_[n];  \
  arg = Args_AtLeast(argc, arg, n, padded_)

int32_t Start(bool save, std::vector<AsyncEntry> entries, const std::string& group, bool inGroup) {
  g_groups.saves.clear();
  g_groups.loads.clear();
  if (!save) {
    int found = 0;
    if (entries.size() > 1) {
      for (const AsyncEntry& e : entries) {
        DebugConsole->Output("LOAD: checking file %s\n", e.fileName.c_str());
        if (LoadSave_BundleFileExists(e.fileName.c_str())) ++found;
      }
    }
    DebugConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", int(entries.size()), found);
    if (found > 0 && size_t(found) != entries.size()) {
      Files_FatalError("Do not mix buffer loads from bundle and savedata in one group.");
      // The loads will never run: their buffers must not stay marked as in use.
      for (const AsyncEntry& e : entries)
        if (IBuffer* b = Buffer_Lookup(e.buffer)) --b->inUseCount;
      return -1;
    }
  }
  AsyncSaveLoadRequest r;
  r.id = AsyncRequest_NextId();
  r.entries = std::move(entries);
  r.group = group;
  r.save = save;
  r.inGroup = inGroup;
  g_groups.requests.push_back(std::move(r));
  return g_groups.requests.back().id;
}

bool ReadForLoad(const std::string& name, std::vector<uint8_t>& bytes, bool* failed) {
  if (LoadSave_SaveFileExists(name.c_str())) {
    if (!LoadSave_ReadSaveFile(name.c_str(), bytes)) *failed = true;
    return !*failed;
  }
  return LoadSave_ReadBundleFile(name.c_str(), bytes);
}

void Process(AsyncSaveLoadRequest& r) {
  if (r.save) {
    std::string folder;
    LoadSave_GetSavePath(folder, r.group.c_str());
    if (folder.empty() || folder.size() >= 1024) {
      r.status = 0;
      return;
    }
    for (const AsyncEntry& e : r.entries) {
      std::string path = folder + "/" + e.fileName;
      if (!LoadSave_WriteFile(path.c_str(), e.data.data(), int(e.data.size()))) r.status = 0;
    }
    return;
  }
  for (const AsyncEntry& e : r.entries) {
    std::vector<uint8_t> bytes;
    bool failed = false;
    bool ok = ReadForLoad(r.group + "/" + e.fileName, bytes, &failed);
    if (!ok && !failed) ok = ReadForLoad(e.fileName, bytes, &failed);
    if (!ok) {
      r.status = 0;
      continue;
    }
    IBuffer* b = Buffer_Lookup(e.buffer);
    if (!b || bytes.size() > size_t(INT32_MAX)) continue;
    int length = int(bytes.size());
    int count = e.size < 0 || e.size > length ? length : e.size;
    static const uint8_t kNothing = 0;
    Buffer_CopyFromMemory(b, bytes.empty() ? &kNothing : bytes.data(), length, 0, count, e.offset,
                          b->type == buffer_grow, false, false);
  }
}

int32_t Finish(AsyncSaveLoadRequest& r) {
  if (!r.save) {
    for (const AsyncEntry& e : r.entries) {
      if (e.buffer < 0 || e.buffer >= Buffer_SlotCount()) {
        DebugConsole->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", e.buffer);
        continue;
      }
      IBuffer* b = Buffer_Lookup(e.buffer);
      if (!b) {
        DebugConsole->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", e.buffer);
        continue;
      }
      if (--b->inUseCount < 0) DebugConsole->Output("Decrementing buffer ref count to less than zero\n");
    }
  }
  return DsMap_CreateWithEntries(3, "id", double(r.id), static_cast<const char*>(nullptr), "status",
                                 double(r.status), static_cast<const char*>(nullptr), "error", 0.0,
                                 static_cast<const char*>(nullptr));
}

// The buffer in argument 0 of an async save or load; null, after the fatal error, when it does
// not exist or the open group already holds the other kind (a group saves or loads, not both).
IBuffer* AsyncBufferArg(RValue* arg, bool otherKindQueued, int* index) {
  if (otherKindQueued) {
    Files_FatalError("mixing async save and loads in the same group");
    return nullptr;
  }
  *index = VXGI32(arg, 0);
  IBuffer* b = Buffer_Lookup(*index);
  if (!b) Files_FatalError("Illegal Buffer Index %d", *index);
  return b;
}

// Queues `e` at the front of the saves (loads); outside a group the request starts at once.
void QueueAsync(RValue& result, bool save, AsyncEntry e) {
  std::vector<AsyncEntry>& queue = save ? g_groups.saves : g_groups.loads;
  queue.insert(queue.begin(), std::move(e));
  if (!g_groups.open) {
    std::vector<AsyncEntry> list;
    list.swap(queue);
    RValue_SetReal(&result, Start(save, std::move(list), "default", false));
  }
}

}  // namespace

int32_t AsyncRequest_NextId() { return g_groups.nextId++; }

void AsyncSaveLoad_SetEventSink(AsyncEventSink sink) { g_groups.sink = sink ? sink : DefaultSink; }

void AsyncSaveLoad_RunPending() {
  // Taken out first: a sink that runs game code may start new requests for the next frame.
  std::vector<AsyncSaveLoadRequest> pending;
  pending.swap(g_groups.requests);
  for (AsyncSaveLoadRequest& r : pending) {
    Process(r);
    int32_t map = Finish(r);
    g_groups.sink(kAsyncSaveLoadEvent, map);
  }
}

void AsyncSaveLoad_Reset() {
  AsyncEventSink sink = g_groups.sink;
  int32_t next = g_groups.nextId;
  g_groups = GroupState();
  g_groups.nextId = next;
  g_groups.sink = sink;
}

BUILTIN(F_buffer_save_async) {
  NEED_ARGS(4);
  RValue_SetReal(&result, -1.0);
  int index = -1;
  IBuffer* b = AsyncBufferArg(arg, !g_groups.loads.empty(), &index);
  if (!b) return;
  AsyncEntry e;
  e.fileName = VXGS(arg, 1);
  e.offset = VXGI32(arg, 2);
  e.size = VXGI32(arg, 3);
  // Only bytes that exist are taken: the range is game input.
  int64_t from = e.offset < 0 ? 0 : e.offset;
  int64_t to = e.size < 0 ? int64_t(b->size) : from + e.size;
  if (to > b->size) to = b->size;
  if (b->data && to > from) e.data.assign(b->data + from, b->data + to);
  QueueAsync(result, true, std::move(e));
}

BUILTIN(F_buffer_load_async) {
  NEED_ARGS(4);
  RValue_SetReal(&result, -1.0);
  int index = -1;
  IBuffer* b = AsyncBufferArg(arg, !g_groups.saves.empty(), &index);
  if (!b) return;
  ++b->inUseCount;
  AsyncEntry e;
  e.buffer = index;
  e.fileName = VXGS(arg, 1);
  e.offset = VXGI32(arg, 2);
  e.size = VXGI32(arg, 3);
  QueueAsync(result, false, std::move(e));
}

BUILTIN(F_buffer_async_group_begin) {
  NEED_ARGS(1);
  if (g_groups.open) {
    Files_FatalError("only one buffer group at a time");
    return;
  }
  const char* name = VXGS(arg, 0);
  if (strpbrk(name, " \t\r\n\\/")) {
    Files_FatalError("Group name should not contain whitespace or slash characters.");
    return;
  }
  g_groups.name = name;
  g_groups.open = true;
}

BUILTIN(F_buffer_async_group_end) {
  RValue_SetReal(&result, -1.0);
  if (!g_groups.open) {
    Files_FatalError("no matching buffer_group_begin");
    return;
  }
  std::vector<AsyncEntry> list;
  if (!g_groups.loads.empty()) {
    list.swap(g_groups.loads);
    RValue_SetReal(&result, Start(false, std::move(list), g_groups.name, true));
  } else if (!g_groups.saves.empty()) {
    list.swap(g_groups.saves);
    RValue_SetReal(&result, Start(true, std::move(list), g_groups.name, true));
  } else {
    Files_FatalError("no content in group to save");
  }
  g_groups.options.accountIndex = -1;
  g_groups.name.clear();
  g_groups.open = false;
}

BUILTIN(F_buffer_async_group_option) {
  NEED_ARGS(2);
  RValue_SetReal(&result, 0.0);
  const char* option = arg[0].Kind() == VALUE_STRING ? RValue_GetCString(&arg[0]) : nullptr;
  if (!option) return;
  GroupOptions& o = g_groups.options;
  if (!strcmp(option, "subtitle")) {
    o.subtitle = VXGS(arg, 1);
    RValue_SetReal(&result, 1.0);
  } else if (!strcmp(option, "slottitle")) {
    o.slotTitle = VXGS(arg, 1);
    RValue_SetReal(&result, 1.0);
  } else if (!strcmp(option, "showdialog")) {
    o.showDialog = VXGB(arg, 1);
    RValue_SetReal(&result, 1.0);
  } else if (!strcmp(option, "temprloc")) {
    // Only a folder inside the save area can be allowed this way.
    AllowList_AddSaveSubfolder(VXGS(arg, 1));
  } else if (!strcmp(option, "savepadindex")) {
    o.padIndex = VXGI32(arg, 1);
  } else if (!strcmp(option, "saveslotsize")) {
    o.slotSize = VXGI32(arg, 1);
  } else if (!strcmp(option, "vita_outofspace_msg")) {
    o.outOfSpaceMessage = VXGI32(arg, 1);
  } else if (!strcmp(option, "accountindex")) {
    o.accountIndex = VXGI32(arg, 1);
  } else {
    DebugConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
  }
}

void InitBufferGroupFunctions() {
  Function_Add("buffer_save_async", F_buffer_save_async, 4);
  Function_Add("buffer_load_async", F_buffer_load_async, 4);
  Function_Add("buffer_async_group_begin", F_buffer_async_group_begin, 1);
  Function_Add("buffer_async_group_end", F_buffer_async_group_end, 0);
  Function_Add("buffer_async_group_option", F_buffer_async_group_option, 2);
}

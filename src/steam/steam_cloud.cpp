// Steam Cloud files: reads and writes by plain name in Steam's own storage, a local file
// copied in, shares, and publishing a cloud file (with an optional preview) to the
// Workshop in one call. Results of shares and publishing are only logged.
#include <algorithm>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/rvalue.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "steam/steam_internal.h"

static_assert(sizeof(steam::RemoteStorageFileShareResult_t) == 280, "message layout");
static_assert(sizeof(steam::RemoteStoragePublishFileResult_t) == 24, "message layout");

namespace {

// The workshop publish in flight (one at a time).
struct PublishState {
  bool inProgress = false;    // a publish runs: another is refused
  bool shareFailed = false;   // one of its file shares failed
  int32_t pendingShares = 0;  // its file shares still waiting for their results
  std::string file, preview, title, description;  // what it publishes
};

struct RemoteStorageCallbacks;
struct CFileShareResultHandler;

// The remote-storage service's state, main thread only: one instance.
struct RemoteStorageState {
  PublishState publish;                           // the publish in flight
  RemoteStorageCallbacks* callbacks = nullptr;    // while the service runs (init .. shutdown)
  std::vector<CFileShareResultHandler*> shares;   // the file shares in flight
};
RemoteStorageState g_remoteStorage;

void OnPublished(void*, void* message, bool ioFailure) {
  auto* m = static_cast<steam::RemoteStoragePublishFileResult_t*>(message);
  if (ioFailure || m->result != 1)
    DebugConsole->Output("Error publishing to workshop - error code %d\n", m->result);
  else
    DebugConsole->Output("workshop publish success\n");
  g_remoteStorage.publish.inProgress = false;
}

struct RemoteStorageCallbacks {
  CCallResult published{steam::kMsgRemoteStoragePublishFileResult, 24, OnPublished, nullptr};
};

steam::ISteamRemoteStorage* Storage() { return g_steam.interfaces ? g_steam.interfaces->remoteStorage : nullptr; }

bool LoggedOn() {
  steam::ISteamUser* user = g_steam.interfaces ? g_steam.interfaces->user : nullptr;
  return user && user->BLoggedOn();
}

void PublishShareResult(const steam::RemoteStorageFileShareResult_t& m, bool ioFailure) {
  if (ioFailure) {
    DebugConsole->Output("File share failed: IO Failure\n");
    g_remoteStorage.publish.shareFailed = true;
  } else if (m.result != 1) {
    DebugConsole->Output("File share failed with error: %d\n", m.result);
    g_remoteStorage.publish.shareFailed = true;
  } else {
    DebugConsole->Output("File share success\n");
  }
  if (--g_remoteStorage.publish.pendingShares > 0) return;
  if (g_remoteStorage.publish.shareFailed) {
    g_remoteStorage.publish.inProgress = false;
    return;
  }
  steam::ISteamRemoteStorage* s = Storage();
  steam::ISteamUtils* utils = g_steam.interfaces ? g_steam.interfaces->utils : nullptr;
  if (!s || !g_remoteStorage.callbacks) {
    g_remoteStorage.publish.inProgress = false;
    return;
  }
  g_remoteStorage.callbacks->published.Set(s->PublishWorkshopFile(g_remoteStorage.publish.file.c_str(), g_remoteStorage.publish.preview.c_str(),
                                                    utils ? utils->GetAppID() : 0, g_remoteStorage.publish.title.c_str(),
                                                    g_remoteStorage.publish.description.c_str(), 0, nullptr, 0, 0));
  // A publish the client refused to start has no result to wait for.
  if (!g_remoteStorage.callbacks->published.Armed()) g_remoteStorage.publish.inProgress = false;
}

void PlainShareResult(const steam::RemoteStorageFileShareResult_t& m, bool ioFailure) {
  if (ioFailure)
    DebugConsole->Output("File share failed : IO Failure\n");
  else if (m.result != 1)
    DebugConsole->Output("File share failed with error: %d\n", m.result);
  else
    DebugConsole->Output("File share success\n");
}

// One share in flight; freed after its result, or at shutdown.
struct CFileShareResultHandler {
  static void OnResult(void* owner, void* message, bool ioFailure);
  explicit CFileShareResultHandler(bool forPublish) : forPublish(forPublish) {}
  bool forPublish;
  CCallResult result{steam::kMsgRemoteStorageFileShareResult, 280, OnResult, this};
};

void CFileShareResultHandler::OnResult(void* owner, void* message, bool ioFailure) {
  auto* h = static_cast<CFileShareResultHandler*>(owner);
  const auto& m = *static_cast<steam::RemoteStorageFileShareResult_t*>(message);
  g_remoteStorage.shares.erase(std::remove(g_remoteStorage.shares.begin(), g_remoteStorage.shares.end(), h), g_remoteStorage.shares.end());
  const bool forPublish = h->forPublish;
  delete h;
  if (forPublish)
    PublishShareResult(m, ioFailure);
  else
    PlainShareResult(m, ioFailure);
}

void Share(const char* name, bool forPublish) {
  auto* h = new CFileShareResultHandler(forPublish);
  h->result.Set(Storage()->FileShare(name));
  if (h->result.Armed()) {
    g_remoteStorage.shares.push_back(h);
    return;
  }
  // A share the client refused to start never answers: count it failed now, so a publish
  // cannot wait for it for ever.
  delete h;
  if (!forPublish) return;
  g_remoteStorage.publish.shareFailed = true;
  if (--g_remoteStorage.publish.pendingShares <= 0) g_remoteStorage.publish.inProgress = false;
}

// Forget, write, then sync to every platform.
bool CloudWrite(const char* name, const void* data, int32_t size) {
  steam::ISteamRemoteStorage* s = Storage();
  if (!s) return false;
  s->FileForget(name);
  if (!s->FileWrite(name, data, size)) return false;
  s->SetSyncPlatforms(name, 0xFFFFFFFFu);
  return true;
}

bool Gate(RValue& result) {
  if (Steam_IsInitialised() && Storage()) return true;
  RValue_SetReal(&result, Steam_IsInitialised() ? 0.0 : -1.0);
  return false;
}

void SetFlag(RValue& result, bool on) { RValue_SetReal(&result, on ? 1.0 : 0.0); }

}  // namespace

void Steam_RemoteStorage_Init() {
  g_remoteStorage.callbacks = new RemoteStorageCallbacks();
  g_remoteStorage.publish.inProgress = false;
}

void Steam_RemoteStorage_Shutdown() {
  delete g_remoteStorage.callbacks;
  g_remoteStorage.callbacks = nullptr;
  for (CFileShareResultHandler* h : g_remoteStorage.shares) delete h;
  g_remoteStorage.shares.clear();
  g_remoteStorage.publish = PublishState();
}

BUILTIN(F_SteamIsCloudEnabledForApp) {
  if (Gate(result)) SetFlag(result, Storage()->IsCloudEnabledForApp());
}

BUILTIN(F_SteamIsCloudEnabledForAccount) {
  if (Gate(result)) SetFlag(result, Storage()->IsCloudEnabledForAccount());
}

BUILTIN(F_SteamGetQuotaTotal) {
  if (!Gate(result)) return;
  int32_t total = 0, available = 0;
  Storage()->GetQuota(&total, &available);
  RValue_SetReal(&result, total);
}

BUILTIN(F_SteamGetQuotaFree) {
  if (!Gate(result)) return;
  int32_t total = 0, available = 0;
  Storage()->GetQuota(&total, &available);
  RValue_SetReal(&result, available);
}

BUILTIN(F_SteamFileExists) {
  if (Gate(result)) SetFlag(result, Storage()->FileExists(VXGS(arg, 0)));
}

BUILTIN(F_SteamFilePersisted) {
  if (Gate(result)) SetFlag(result, Storage()->FilePersisted(VXGS(arg, 0)));
}

BUILTIN(F_SteamFileSize) {
  if (Gate(result)) RValue_SetReal(&result, Storage()->GetFileSize(VXGS(arg, 0)));
}

BUILTIN(F_SteamFileDelete) {
  if (Gate(result)) SetFlag(result, Storage()->FileDelete(VXGS(arg, 0)));
}

// Writes the first `size` bytes of the text; never more than the text and its closing zero.
BUILTIN(F_SteamFileWrite) {
  if (!Gate(result)) return;
  const char* name = VXGS(arg, 0);
  const char* data = VXGS(arg, 1);
  const int32_t size = std::clamp<int64_t>(VXGI32(arg, 2), 0, int64_t(std::char_traits<char>::length(data)) + 1);
  SetFlag(result, CloudWrite(name, data, size));
}

BUILTIN(F_SteamFileWriteFile) {
  if (!Gate(result)) return;
  const char* cloudName = VXGS(arg, 0);
  const char* localName = VXGS(arg, 1);
  const std::string path = LoadSave_GetReadPath(localName);
  if (path.empty()) {
    DebugConsole->Output("Failed to find local file %s\n", localName);
    SetFlag(result, false);
    return;
  }
  std::vector<uint8_t> bytes;
  if (!os::ReadWholeFile(path, bytes, false, uint64_t(INT32_MAX))) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    SetFlag(result, false);
    return;
  }
  SetFlag(result, CloudWrite(cloudName, bytes.data(), int32_t(bytes.size())));
}

// The contents up to the first zero byte; empty when the read fails.
BUILTIN(F_SteamFileRead) {
  if (!Steam_IsInitialised() || !Storage()) {
    RValue_SetString(&result, "");
    return;
  }
  const char* name = VXGS(arg, 0);
  steam::ISteamRemoteStorage* s = Storage();
  RValue_SetString(&result, "");
  if (!s->FileExists(name)) {
    DebugConsole->Output("File read failed: file does not exist\n");
    return;
  }
  const int32_t size = s->GetFileSize(name);
  if (size <= 0) return;
  std::vector<char> bytes(size_t(size) + 1, 0);
  if (s->FileRead(name, bytes.data(), size) != size) return;
  RValue_SetString(&result, bytes.data());
}

BUILTIN(F_SteamFileShare) {
  if (!Gate(result)) return;
  const char* name = VXGS(arg, 0);
  if (!LoggedOn()) {
    DebugConsole->Output("File share failed: must be logged on\n");
    SetFlag(result, false);
    return;
  }
  if (!Storage()->FileExists(name)) {
    DebugConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
    SetFlag(result, false);
    return;
  }
  DebugConsole->Output("Uploading %s to cloud...\n", name);
  Share(name, false);
  SetFlag(result, true);
}

BUILTIN(F_SteamPublishWorkshopFile) {
  if (!Gate(result)) return;
  const char* file = VXGS(arg, 0);
  const char* preview = VXGS(arg, 1);
  SetFlag(result, false);
  if (g_remoteStorage.publish.inProgress) {
    DebugConsole->Output("Workshop publish already in progress...\n");
    return;
  }
  steam::ISteamRemoteStorage* s = Storage();
  const bool withPreview = *preview != 0;
  if (!s->FileExists(file) || (withPreview && !s->FileExists(preview))) {
    DebugConsole->Output("Write file \"%s\" to remote storage first\n", s->FileExists(file) ? preview : file);
    return;
  }
  if (!LoggedOn()) {
    DebugConsole->Output("Workshop publish error - user must be logged on\n");
    return;
  }
  // The copies first: the share results read them.
  g_remoteStorage.publish.file = file;
  g_remoteStorage.publish.preview = preview;
  g_remoteStorage.publish.title = VXGS(arg, 2);
  g_remoteStorage.publish.description = VXGS(arg, 3);
  g_remoteStorage.publish.inProgress = true;
  g_remoteStorage.publish.shareFailed = false;
  g_remoteStorage.publish.pendingShares = withPreview ? 2 : 1;
  DebugConsole->Output("workshop publish - uploading to cloud...\n");
  Share(file, true);
  if (withPreview) Share(preview, true);
  SetFlag(result, true);
}

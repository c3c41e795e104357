// Workshop items: creating and updating the game's own items, queries, one item's details,
// subscriptions, installed and downloading items, and UGC files downloaded into the save
// area. Every asynchronous answer comes back as a Steam async event carrying the request
// id the builtin returned. Installed items' folders join the sandbox's allow list so game
// code reads their content through the ordinary file builtins.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "files/async_queue.h"
#include "files/file_builtins.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "steam/steam_internal.h"

static_assert(sizeof(steam::SteamUGCQueryCompleted_t) == 24, "message layout");
static_assert(sizeof(steam::CreateItemResult_t) == 24, "message layout");
static_assert(sizeof(steam::SubmitItemUpdateResult_t) == 8, "message layout");
static_assert(sizeof(steam::RemoteStorageSubscribePublishedFileResult_t) == 16, "message layout");
static_assert(sizeof(steam::RemoteStorageDownloadUGCResult_t) == 296, "message layout");
static_assert(sizeof(steam::RemoteStoragePublishedFileSubscribed_t) == 16, "message layout");
static_assert(sizeof(steam::ItemInstalled_t) == 16, "message layout");

namespace {

constexpr int32_t kSteamAsyncEvent = 69;

steam::ISteamUGC* Ugc() { return g_steam.interfaces ? g_steam.interfaces->ugc : nullptr; }
steam::ISteamUser* User() { return g_steam.interfaces ? g_steam.interfaces->user : nullptr; }
uint32_t AppId() {
  steam::ISteamUtils* utils = g_steam.interfaces ? g_steam.interfaces->utils : nullptr;
  return utils ? utils->GetAppID() : 0;
}

// Adds an installed item's folder (a legacy item's file: its folder) to the allow list,
// unless an entry already covers it.
void AllowFolder(const char* installed, uint32_t state) {
  std::string folder = installed;
  if (state & steam::kItemLegacy) folder = FileName_GetDirectory(folder);
  if (folder.empty() || AllowList_Covers(ALLOW_SAVE, folder.c_str())) return;
  DebugConsole->Output("Adding Workshop Item to whitelist: %s\n", folder.c_str());
  AllowList_AddPath(ALLOW_SAVE, folder.c_str(), 1);
}

void AllowItem(uint64_t id) {
  steam::ISteamUGC* ugc = Ugc();
  if (!ugc) return;
  const uint32_t state = ugc->GetItemState(id);
  char folder[1024] = {};
  uint64_t size = 0;
  uint32_t stamp = 0;
  if (!ugc->GetItemInstallInfo(id, &size, folder, sizeof folder, &stamp)) return;
  folder[sizeof folder - 1] = 0;
  AllowFolder(folder, state);
}

void PostItemEvent(const char* type, uint64_t id) {
  const DsMapEntryInit entries[] = {{"event_type", 0, type}};
  const int32_t map = DsMap_CreateWithEntries(entries, 1);
  DsMap_AddInt64(map, "published_file_id", int64_t(id));
  Async_PostEvent(map, kSteamAsyncEvent);
}

void OnSubscribed(void*, void* message, bool) {
  auto* m = static_cast<steam::RemoteStoragePublishedFileSubscribed_t*>(message);
  if (m->appId != AppId()) return;
  DebugConsole->Output("Steam UGC - an item was subscribed (%ld)\n", long(m->publishedFile));
  PostItemEvent("ugc_item_subscribed", m->publishedFile);
}

void OnUnsubscribed(void*, void* message, bool) {
  auto* m = static_cast<steam::RemoteStoragePublishedFileSubscribed_t*>(message);
  if (m->appId != AppId()) return;
  DebugConsole->Output("Steam UGC - an item was unsubscribed (%ld)\n", long(m->publishedFile));
  PostItemEvent("ugc_item_unsubscribed", m->publishedFile);
}

void OnInstalled(void*, void* message, bool) {
  auto* m = static_cast<steam::ItemInstalled_t*>(message);
  if (m->appId != AppId()) return;
  DebugConsole->Output("SteamUGC - an item was installed (%x)\n", unsigned(m->publishedFile));
  AllowItem(m->publishedFile);
  PostItemEvent("ugc_item_installed", m->publishedFile);
}

struct CUGCCallbacks {
  CCallback subscribed{steam::kMsgRemoteStoragePublishedFileSubscribed, 16, OnSubscribed, nullptr};
  CCallback unsubscribed{steam::kMsgRemoteStoragePublishedFileUnsubscribed, 16, OnUnsubscribed, nullptr};
  CCallback installed{steam::kMsgItemInstalled, 16, OnInstalled, nullptr};
};

// ---- request results -----------------------------------------------------------------------------
struct UgcRequest {
  enum Kind { kQuery, kDetails, kCreate, kSubmit, kSubscribe, kUnsubscribe, kDownload } kind;
  int32_t requestId;
  std::string destination;  // downloads
  CCallResult result;
  UgcRequest(Kind kind, int32_t requestId, int32_t messageId, int32_t size);
};

// The workshop service's state, main thread only: one instance.
struct UgcState {
  CUGCCallbacks* callbacks = nullptr;  // while the service runs (init .. shutdown)
  std::vector<UgcRequest*> requests;   // the requests in flight
};
UgcState g_ugc;

void AddDetails(int32_t map, const steam::SteamUGCDetails_t& d) {
  auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
  DsMap_AddInt64(map, "published_file_id", int64_t(d.publishedFile));
  DsMap_AddReal(map, "result", d.result);
  DsMap_AddReal(map, "file_type", d.fileType);
  DsMap_AddReal(map, "creator_app_id", d.creatorAppId);
  DsMap_AddReal(map, "consumer_app_id", d.consumerAppId);
  DsMap_AddString(map, "title", text(d.title, sizeof d.title).c_str());
  DsMap_AddString(map, "description", text(d.description, sizeof d.description).c_str());
  DsMap_AddInt64(map, "steam_id_owner", int64_t(d.owner));
  DsMap_AddReal(map, "time_created", d.timeCreated);
  DsMap_AddReal(map, "time_updated", d.timeUpdated);
  DsMap_AddReal(map, "time_added_to_user_list", d.timeAddedToUserList);
  DsMap_AddReal(map, "visibility", d.visibility);
  DsMap_AddReal(map, "banned", d.banned ? 1 : 0);
  DsMap_AddReal(map, "accepted_for_use", d.acceptedForUse ? 1 : 0);
  DsMap_AddReal(map, "tags_truncated", d.tagsTruncated ? 1 : 0);
  DsMap_AddString(map, "tags", text(d.tags, sizeof d.tags).c_str());
  DsMap_AddInt64(map, "handle_file", int64_t(d.file));
  DsMap_AddInt64(map, "handle_preview_file", int64_t(d.previewFile));
  DsMap_AddString(map, "filename", text(d.fileName, sizeof d.fileName).c_str());
  DsMap_AddReal(map, "file_size", d.fileSize);
  DsMap_AddReal(map, "preview_file_size", d.previewFileSize);
  DsMap_AddString(map, "url", text(d.url, sizeof d.url).c_str());
  DsMap_AddReal(map, "votes_up", d.votesUp);
  DsMap_AddReal(map, "votes_down", d.votesDown);
  DsMap_AddReal(map, "score", d.score);
  DsMap_AddReal(map, "num_children", d.numChildren);
  DsMap_AddReal(map, "account_id_owner", uint32_t(d.owner));
}

int32_t NewResultMap(const UgcRequest& r, const char* type, int32_t result) {
  const DsMapEntryInit entries[] = {
      {"id", double(r.requestId), nullptr}, {"event_type", 0, type}, {"result", double(result), nullptr}};
  return DsMap_CreateWithEntries(entries, 3);
}

void QueryResult(const UgcRequest& r, const steam::SteamUGCQueryCompleted_t& m, bool ioFailure) {
  const int32_t result = ioFailure ? 0 : m.result;
  const int32_t map = NewResultMap(r, "ugc_query", result);
  DsMap_AddReal(map, "num_results", m.resultsReturned);
  DsMap_AddReal(map, "total_matching", m.totalMatching);
  DsMap_AddInt64(map, "ugc_query_handle", int64_t(m.query));
  DsMap_AddReal(map, "cached_data", m.cached ? 1 : 0);
  steam::ISteamUGC* ugc = Ugc();
  if (ugc && result == 1 && m.resultsReturned > 0) {
    const int32_t list = DsList_Create();
    DsMap_AddList(map, "results_list", list);
    auto* details = new steam::SteamUGCDetails_t();
    for (uint32_t i = 0; i < m.resultsReturned; ++i) {
      std::memset(details, 0, sizeof *details);
      if (!ugc->GetQueryUGCResult(m.query, i, details)) continue;
      const int32_t item = int32_t(DsMap_Create());
      AddDetails(item, *details);
      DsList_AddMap(list, item);
    }
    delete details;
  }
  if (ugc) ugc->ReleaseQueryUGCRequest(m.query);
  Async_PostEvent(map, kSteamAsyncEvent);
}

void Dispatch(void* owner, void* message, bool ioFailure) {
  auto* r = static_cast<UgcRequest*>(owner);
  g_ugc.requests.erase(std::remove(g_ugc.requests.begin(), g_ugc.requests.end(), r), g_ugc.requests.end());
  switch (r->kind) {
  case UgcRequest::kQuery:
    QueryResult(*r, *static_cast<steam::SteamUGCQueryCompleted_t*>(message), ioFailure);
    break;
  case UgcRequest::kDetails: {
    auto* m = static_cast<steam::SteamUGCRequestUGCDetailsResult_t*>(message);
    const int32_t result = ioFailure ? 0 : m->details.result;
    const int32_t map = NewResultMap(*r, "ugc_item_details", result);
    DsMap_AddReal(map, "cached_data", m->cached ? 1 : 0);
    if (result == 1) AddDetails(map, m->details);
    Async_PostEvent(map, kSteamAsyncEvent);
    break;
  }
  case UgcRequest::kCreate: {
    auto* m = static_cast<steam::CreateItemResult_t*>(message);
    const int32_t map = NewResultMap(*r, "ugc_create_item", ioFailure ? 0 : m->result);
    DsMap_AddReal(map, "legal_agreement_required", m->needsLegalAgreement ? 1 : 0);
    DsMap_AddInt64(map, "published_file_id", int64_t(m->publishedFile));
    Async_PostEvent(map, kSteamAsyncEvent);
    break;
  }
  case UgcRequest::kSubmit: {
    auto* m = static_cast<steam::SubmitItemUpdateResult_t*>(message);
    const int32_t map = NewResultMap(*r, "ugc_update_item", ioFailure ? 0 : m->result);
    DsMap_AddReal(map, "legal_agreement_required", m->needsLegalAgreement ? 1 : 0);
    Async_PostEvent(map, kSteamAsyncEvent);
    break;
  }
  case UgcRequest::kSubscribe:
  case UgcRequest::kUnsubscribe: {
    auto* m = static_cast<steam::RemoteStorageSubscribePublishedFileResult_t*>(message);
    const int32_t map = NewResultMap(*r, r->kind == UgcRequest::kSubscribe ? "ugc_subscribe_item" : "ugc_unsubscribe_item",
                                     ioFailure ? 0 : m->result);
    DsMap_AddInt64(map, "published_file_id", int64_t(m->publishedFile));
    Async_PostEvent(map, kSteamAsyncEvent);
    break;
  }
  case UgcRequest::kDownload: {
    auto* m = static_cast<steam::RemoteStorageDownloadUGCResult_t*>(message);
    const int32_t map = NewResultMap(*r, "ugc_download", ioFailure ? 0 : m->result);
    DsMap_AddString(map, "original_filename", std::string(m->name, strnlen(m->name, sizeof m->name)).c_str());
    DsMap_AddString(map, "dest_filename", r->destination.c_str());
    DsMap_AddInt64(map, "ugc_handle", int64_t(m->file));
    Async_PostEvent(map, kSteamAsyncEvent);
    break;
  }
  }
  delete r;
}

UgcRequest::UgcRequest(Kind kind, int32_t requestId, int32_t messageId, int32_t size)
    : kind(kind), requestId(requestId), result(messageId, size, Dispatch, this) {}

// Takes a request id, arms a handler with the call and answers the id.
int32_t Start(UgcRequest::Kind kind, int32_t messageId, int32_t size, steam::SteamAPICall_t call,
              const std::string& destination = std::string()) {
  const int32_t id = Async_TakeNextId();
  auto* r = new UgcRequest(kind, id, messageId, size);
  r->destination = destination;
  r->result.Set(call);
  if (r->result.Armed())
    g_ugc.requests.push_back(r);
  else
    delete r;
  return id;
}

// The rows' gate: the not-initialised answer without Steam, 0 without the UGC interface.
bool Gate(RValue& result) {
  if (Steam_IsInitialised() && Ugc()) return true;
  RValue_SetReal(&result, Steam_IsInitialised() ? 0.0 : -1.0);
  return false;
}

bool GateHandle(RValue& result) {
  if (Steam_IsInitialised() && Ugc()) return true;
  RValue_SetInt64(&result, Steam_IsInitialised() ? 0 : -1);
  return false;
}

void SetFlag(RValue& result, bool on) { RValue_SetReal(&result, on ? 1.0 : 0.0); }

// A name for a file in the save area: no folders, nothing that climbs out.
bool PlainName(const char* name) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\") == nullptr;
}

const char* UpdateStatusName(int32_t code) {
  static const char* const kNames[] = {"Invalid",          "PreparingConfig",      "PreparingContent",
                                       "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};
  return code >= 0 && code < 6 ? kNames[code] : "unknown";
}

}  // namespace

void Steam_UGC_Init() {
  g_ugc.callbacks = new CUGCCallbacks();
  if (User() && User()->BLoggedOn())
    DebugConsole->Output("Logged in steam user id %ld\n", long(uint32_t(User()->GetSteamID())));
  steam::ISteamUGC* ugc = Ugc();
  if (!ugc) {
    DebugConsole->Output("SteamUGC is NULL, stopping init\n");
    return;
  }
  const uint32_t count = ugc->GetNumSubscribedItems();
  DebugConsole->Output("Found %d subscribed items\n", int32_t(count));
  if (count == 0) return;
  std::vector<uint64_t> ids(std::min<uint32_t>(count, 65536));
  const uint32_t got = std::min<uint32_t>(ugc->GetSubscribedItems(ids.data(), uint32_t(ids.size())), uint32_t(ids.size()));
  for (uint32_t i = 0; i < got; ++i) AllowItem(ids[i]);
}

void Steam_UGC_Shutdown() {
  delete g_ugc.callbacks;
  g_ugc.callbacks = nullptr;
  for (UgcRequest* r : g_ugc.requests) delete r;
  g_ugc.requests.clear();
}

// ---- queries ---------------------------------------------------------------------------------------
BUILTIN(F_SteamUgcCreateQueryUser) {
  if (!GateHandle(result)) return;
  const uint32_t account = User() ? uint32_t(User()->GetSteamID()) : 0;
  RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryUserUGCRequest(account, VXGI32(arg, 0), VXGI32(arg, 1),
                                                                    VXGI32(arg, 2), 0, AppId(), VXGU32(arg, 3))));
}

BUILTIN(F_SteamUgcCreateQueryUserEx) {
  if (!GateHandle(result)) return;
  RValue_SetInt64(&result,
                  int64_t(Ugc()->CreateQueryUserUGCRequest(VXGU32(arg, 4), VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2),
                                                           VXGU32(arg, 5), VXGU32(arg, 6), VXGU32(arg, 3))));
}

BUILTIN(F_SteamUgcCreateQueryAll) {
  if (!GateHandle(result)) return;
  RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryAllUGCRequest(VXGI32(arg, 0), VXGI32(arg, 1), 0, AppId(),
                                                                   VXGU32(arg, 2))));
}

BUILTIN(F_SteamUgcCreateQueryAllEx) {
  if (!GateHandle(result)) return;
  RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryAllUGCRequest(VXGI32(arg, 0), VXGI32(arg, 1), VXGU32(arg, 3),
                                                                   VXGU32(arg, 4), VXGU32(arg, 2))));
}

BUILTIN(F_SteamUgcQueryAddRequiredTag) {
  if (Gate(result)) SetFlag(result, Ugc()->AddRequiredTag(uint64_t(VXGI64(arg, 0)), VXGS(arg, 1)));
}

BUILTIN(F_SteamUgcQueryAddExcludedTag) {
  if (Gate(result)) SetFlag(result, Ugc()->AddExcludedTag(uint64_t(VXGI64(arg, 0)), VXGS(arg, 1)));
}

BUILTIN(F_SteamUgcQuerySetReturnLongDescription) {
  if (Gate(result)) SetFlag(result, Ugc()->SetReturnLongDescription(uint64_t(VXGI64(arg, 0)), VXGI32(arg, 1) != 0));
}

BUILTIN(F_SteamUgcQuerySetReturnTotalOnly) {
  if (Gate(result)) SetFlag(result, Ugc()->SetReturnTotalOnly(uint64_t(VXGI64(arg, 0)), VXGI32(arg, 1) != 0));
}

BUILTIN(F_SteamUgcQuerySetAllowCachedResponse) {
  if (Gate(result)) SetFlag(result, Ugc()->SetAllowCachedResponse(uint64_t(VXGI64(arg, 0)), VXGU32(arg, 1)));
}

BUILTIN(F_SteamUgcQuerySetCloudFilenameFilter) {
  if (Gate(result)) SetFlag(result, Ugc()->SetCloudFileNameFilter(uint64_t(VXGI64(arg, 0)), VXGS(arg, 1)));
}

BUILTIN(F_SteamUgcQuerySetMatchAnyTag) {
  if (Gate(result)) SetFlag(result, Ugc()->SetMatchAnyTag(uint64_t(VXGI64(arg, 0)), VXGI32(arg, 1) != 0));
}

BUILTIN(F_SteamUgcQuerySetSearchText) {
  if (Gate(result)) SetFlag(result, Ugc()->SetSearchText(uint64_t(VXGI64(arg, 0)), VXGS(arg, 1)));
}

BUILTIN(F_SteamUgcQuerySetRankedByTrendDays) {
  if (Gate(result)) SetFlag(result, Ugc()->SetRankedByTrendDays(uint64_t(VXGI64(arg, 0)), VXGU32(arg, 1)));
}

BUILTIN(F_SteamUgcSendQuery) {
  if (!Gate(result)) return;
  RValue_SetReal(&result, Start(UgcRequest::kQuery, steam::kMsgSteamUGCQueryCompleted, 24,
                                Ugc()->SendQueryUGCRequest(uint64_t(VXGI64(arg, 0)))));
}

BUILTIN(F_SteamUgcRequestItemDetails) {
  if (!Gate(result)) return;
  RValue_SetReal(&result, Start(UgcRequest::kDetails, steam::kMsgSteamUGCRequestUGCDetailsResult,
                                int32_t(sizeof(steam::SteamUGCRequestUGCDetailsResult_t)),
                                Ugc()->RequestUGCDetails(uint64_t(VXGI64(arg, 0)), VXGU32(arg, 1))));
}

// ---- creating and updating items -------------------------------------------------------------------
BUILTIN(F_SteamUgcCreateItem) {
  if (!Gate(result)) return;
  RValue_SetReal(&result, Start(UgcRequest::kCreate, steam::kMsgCreateItemResult, 24,
                                Ugc()->CreateItem(VXGU32(arg, 0), VXGI32(arg, 1))));
}

// Without Steam the result stays as the caller set it.
BUILTIN(F_SteamUgcStartItemUpdate) {
  if (!Steam_IsInitialised()) return;
  RValue_SetInt64(&result, Ugc() ? int64_t(Ugc()->StartItemUpdate(VXGU32(arg, 0), uint64_t(VXGI64(arg, 1)))) : 0);
}

BUILTIN(F_SteamUgcSetItemTitle) {
  if (Gate(result)) SetFlag(result, Ugc()->SetItemTitle(uint64_t(VXGI64(arg, 0)), VXGS(arg, 1)));
}

BUILTIN(F_SteamUgcSetItemDescription) {
  if (Gate(result)) SetFlag(result, Ugc()->SetItemDescription(uint64_t(VXGI64(arg, 0)), VXGS(arg, 1)));
}

BUILTIN(F_SteamUgcSetItemVisibility) {
  if (Gate(result)) SetFlag(result, Ugc()->SetItemVisibility(uint64_t(VXGI64(arg, 0)), VXGI32(arg, 1)));
}

// The strings of the array's first row, in order; other elements are passed over.
BUILTIN(F_SteamUgcSetItemTags) {
  if (!Gate(result)) return;
  std::vector<const char*> tags;
  const RValue& list = arg[1];
  if (list.Kind() == VALUE_ARRAY && list.arr && list.arr->rowCount > 0) {
    const RefArrayRow& row = list.arr->rows[0];
    for (int32_t i = 0; i < row.length; ++i)
      if (row.items[i].kind == VALUE_STRING && row.items[i].str) tags.push_back(row.items[i].str->text);
  }
  if (tags.empty()) {
    SetFlag(result, false);
    return;
  }
  SetFlag(result, Ugc()->SetItemTags(uint64_t(VXGI64(arg, 0)), tags.data(), int32_t(tags.size())));
}

BUILTIN(F_SteamUgcSetItemContent) {
  if (!Gate(result)) return;
  const char* name = VXGS(arg, 1);
  std::string path;
  LoadSave_GetSavePath(path, name);
  if (path.empty() || !os::DirExists(path)) {
    path.clear();
    LoadSave_GetBundlePath(path, name);
    if (!path.empty() && !os::DirExists(path)) path.clear();
  }
  if (path.empty()) {
    DebugConsole->Output("ERROR:failed to find content directory %s\n", name);
    SetFlag(result, false);
    return;
  }
  DebugConsole->Output("Found content directory: %s\n", path.c_str());
  const bool ok = Ugc()->SetItemContent(uint64_t(VXGI64(arg, 0)), path.c_str());
  DebugConsole->Output("SetItemContent result=%d\n", ok ? 1 : 0);
  SetFlag(result, ok);
}

BUILTIN(F_SteamUgcSetItemPreview) {
  if (!Gate(result)) return;
  const char* name = VXGS(arg, 1);
  const std::string path = LoadSave_GetReadPath(name);
  if (path.empty()) {
    DebugConsole->Output("ERROR:failed to find preview file %s\n", name);
    SetFlag(result, false);
    return;
  }
  DebugConsole->Output("found preview file: %s\n", path.c_str());
  const bool ok = Ugc()->SetItemPreview(uint64_t(VXGI64(arg, 0)), path.c_str());
  DebugConsole->Output("SetItemPreview result=%d\n", ok ? 1 : 0);
  SetFlag(result, ok);
}

BUILTIN(F_SteamUgcSubmitItemUpdate) {
  if (!Gate(result)) return;
  RValue_SetReal(&result, Start(UgcRequest::kSubmit, steam::kMsgSubmitItemUpdateResult, 8,
                                Ugc()->SubmitItemUpdate(uint64_t(VXGI64(arg, 0)), VXGS(arg, 1))));
}

BUILTIN(F_SteamUgcGetItemUpdateProgress) {
  if (!Gate(result)) return;
  uint64_t processed = 0, total = 0;
  const int32_t status = Ugc()->GetItemUpdateProgress(uint64_t(VXGI64(arg, 0)), &processed, &total);
  const int32_t map = VXGI32(arg, 1);
  if (map >= 0) {
    DsMap_Clear(map);
    DsMap_AddReal(map, "status_code", status);
    DsMap_AddString(map, "status_string", UpdateStatusName(status));
    DsMap_AddReal(map, "bytes_processed", double(processed));
    DsMap_AddReal(map, "bytes_total", double(total));
  }
  SetFlag(result, true);
}

// ---- subscriptions and installed items -------------------------------------------------------------
BUILTIN(F_SteamUgcSubscribeItem) {
  if (!Gate(result)) return;
  RValue_SetReal(&result, Start(UgcRequest::kSubscribe, steam::kMsgRemoteStorageSubscribePublishedFileResult, 16,
                                Ugc()->SubscribeItem(uint64_t(VXGI64(arg, 0)))));
}

BUILTIN(F_SteamUgcUnsubscribeItem) {
  if (!Gate(result)) return;
  RValue_SetReal(&result, Start(UgcRequest::kUnsubscribe, steam::kMsgRemoteStorageUnsubscribePublishedFileResult, 16,
                                Ugc()->UnsubscribeItem(uint64_t(VXGI64(arg, 0)))));
}

BUILTIN(F_SteamUgcNumSubscribedItems) {
  if (Gate(result)) RValue_SetReal(&result, Ugc()->GetNumSubscribedItems());
}

BUILTIN(F_SteamUgcGetSubscribedItems) {
  if (!Gate(result)) return;
  const uint32_t count = Ugc()->GetNumSubscribedItems();
  const int32_t list = VXGI32(arg, 0);
  RValue_SetReal(&result, 0);
  if (list < 0) return;
  DsList_Clear(list);
  if (count == 0) return;
  std::vector<uint64_t> ids(std::min<uint32_t>(count, 65536));
  const uint32_t got = std::min<uint32_t>(Ugc()->GetSubscribedItems(ids.data(), uint32_t(ids.size())), uint32_t(ids.size()));
  for (uint32_t i = 0; i < got; ++i) DsList_AddInt64(list, int64_t(ids[i]));
  RValue_SetReal(&result, got);
}

BUILTIN(F_SteamUgcGetItemInstallInfo) {
  if (!Gate(result)) return;
  const uint64_t id = uint64_t(VXGI64(arg, 0));
  const int32_t map = VXGI32(arg, 1);
  const uint32_t state = Ugc()->GetItemState(id);
  char folder[512] = {};
  uint64_t size = 0;
  uint32_t stamp = 0;
  const bool ok = Ugc()->GetItemInstallInfo(id, &size, folder, sizeof folder, &stamp);
  folder[sizeof folder - 1] = 0;
  if (map >= 0) {
    DsMap_Clear(map);
    if (ok) {
      DsMap_AddReal(map, "size_on_disk", double(size));
      DsMap_AddReal(map, "legacy_item", (state & steam::kItemLegacy) ? 1 : 0);
      DsMap_AddString(map, "folder", folder);
    }
  }
  if (ok) AllowFolder(folder, state);
  SetFlag(result, ok);
}

BUILTIN(F_SteamUgcGetItemUpdateInfo) {
  if (!Gate(result)) return;
  const uint64_t id = uint64_t(VXGI64(arg, 0));
  const int32_t map = VXGI32(arg, 1);
  uint64_t downloaded = 0, total = 0;
  const bool ok = Ugc()->GetItemDownloadInfo(id, &downloaded, &total);
  const uint32_t state = Ugc()->GetItemState(id);
  if (map >= 0) {
    DsMap_Clear(map);
    if (ok) {
      auto bit = [state](uint32_t b) { return (state & b) ? 1.0 : 0.0; };
      DsMap_AddReal(map, "needs_update", bit(steam::kItemNeedsUpdate));
      DsMap_AddReal(map, "is_downloading", bit(steam::kItemDownloading));
      DsMap_AddReal(map, "bytes_downloaded", double(downloaded));
      DsMap_AddReal(map, "bytes_total", double(total));
      DsMap_AddReal(map, "is_legacy", bit(steam::kItemLegacy));
      DsMap_AddReal(map, "is_download_pending", bit(steam::kItemDownloadPending));
      DsMap_AddReal(map, "is_installed", bit(steam::kItemInstalled));
    }
  }
  SetFlag(result, ok);
}

// Downloads into the save area under a plain file name (no folders, nothing climbing out).
BUILTIN(F_SteamUgcDownload) {
  if (!Gate(result)) return;
  const uint64_t handle = uint64_t(VXGI64(arg, 0));
  const char* name = VXGS(arg, 1);
  steam::ISteamRemoteStorage* storage = g_steam.interfaces->remoteStorage;
  if (!PlainName(name) || !storage) {
    DebugConsole->Output("steam_ugc_download: refused destination \"%s\"\n", name ? name : "");
    RValue_SetReal(&result, -1);
    return;
  }
  const std::string location = LoadSave_GetSaveDirectory() + name;
  RValue_SetReal(&result, Start(UgcRequest::kDownload, steam::kMsgRemoteStorageDownloadUGCResult, 296,
                                storage->UGCDownloadToLocation(handle, location.c_str(), 0), name));
}

// Leaderboards: game code names boards by text, Steam knows them by handles that only an
// asynchronous find returns. A table maps names to handles; uploads and downloads for a
// board not found yet wait in a pending list until its find result; every finished upload
// and download reaches game code as a Steam async event with a ds_map.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "files/async_queue.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/digest.h"
#include "steam/steam_internal.h"

// Carries score uploads and downloads between the game's builtins and ISteamUserStats. A builtin
// passes Gate and the log-on test, then Upload or Download asks LookupForUse for the board's
// handle and either sends the request or queues it. Each call the client accepts has a
// LeaderboardHandler, whose CCallResult leads through Dispatch to OnFound, OnUploaded or
// OnDownloaded. A successful find sends the waiting requests, a missing board drops them. The
// shared state is g_leaderboards; Steam_Leaderboards_Free needs the library still loaded, because
// calls in flight are unregistered there.
static_assert(sizeof(steam::LeaderboardFindResult_t) == 16, "message layout");
static_assert(sizeof(steam::LeaderboardScoresDownloaded_t) == 24, "message layout");
static_assert(sizeof(steam::LeaderboardScoreUploaded_t) == 32, "message layout");

namespace {

constexpr int32_t kSteamAsyncEvent = 69;
constexpr size_t kNameField = 128;
constexpr int32_t kMaxEntries = 100;
// Equals kMaxScoreBytes / 4: a full 256-byte upload makes 64 values of 4 bytes.
constexpr int32_t kMaxDetails = 64;
constexpr int32_t kMaxScoreBytes = 256;

// One name the game has used. The board handle means something only once found is true; until then
// requests for the name wait in the pending list.
struct LeaderboardSlot {
  uint64_t board = 0;
  std::string name;
  bool found = false;
  // Keeps a repeated create call from sending anything more. A slot made by an upload or download
  // leaves it false, so a later create still sends its own call.
  bool createRequested = false;
};

// Holds an upload or a download, told apart by isPost: uploads use score, postId and details,
// downloads use type, the range and requestId.
struct PendingLeaderboardRequest {
  std::string name;
  bool isPost = false;
  int32_t type = 0, score = 0, rangeStart = 0, rangeEnd = 0;
  int32_t requestId = -1;  // a get's async request
  int32_t postId = 0;
  std::vector<int32_t> details;
};

struct LeaderboardHandler;

// The leaderboards service's state, main thread only: one instance.
struct LeaderboardState {
  std::vector<LeaderboardSlot> table;               // the boards asked for, by name
  std::vector<PendingLeaderboardRequest> pending;   // waiting for their board to be found; newest first
  int32_t nextPostId = 1;                           // the id the next upload gets
  std::vector<LeaderboardHandler*> handlers;        // the finds, uploads and downloads in flight
};
LeaderboardState g_leaderboards;

// A download's record data: what the event turns into its map.
struct LeaderboardDownloadResult {
  int32_t result;  // 1 done, -1 failed
  uint64_t board;
  char name[kNameField + 1];
  int32_t count;
  steam::LeaderboardEntry_t entries[kMaxEntries];
  int32_t details[kMaxEntries][kMaxDetails + 1];  // count, then the values
};

// One find, upload or download in flight: released after its result, or at shutdown.
struct LeaderboardHandler {
  enum Kind { kFind, kUpload, kDownload } kind;
  std::string name;  // finds
  bool create = false;
  int32_t sort = 0, display = 0;
  int32_t postId = 0;     // uploads
  int32_t requestId = 0;  // downloads
  // Keeps a pointer to this handler as its owner, so the handler must stay at one address until it
  // is deleted.
  CCallResult result;
  LeaderboardHandler(Kind kind, int32_t messageId, int32_t size);
};

void OnFound(LeaderboardHandler* h, const steam::LeaderboardFindResult_t& m, bool ioFailure);
void OnUploaded(LeaderboardHandler* h, const steam::LeaderboardScoreUploaded_t& m, bool ioFailure);
void OnDownloaded(LeaderboardHandler* h, const steam::LeaderboardScoresDownloaded_t& m, bool ioFailure);

// The one SteamHandler for all three calls. The kind decides how the raw message is cast, so it
// must match the message id given at construction. The handler may already be deleted when this
// returns.
void Dispatch(void* owner, void* message, bool ioFailure) {
  auto* h = static_cast<LeaderboardHandler*>(owner);
  switch (h->kind) {
  case LeaderboardHandler::kFind:
    OnFound(h, *static_cast<steam::LeaderboardFindResult_t*>(message), ioFailure);
    break;
  case LeaderboardHandler::kUpload:
    OnUploaded(h, *static_cast<steam::LeaderboardScoreUploaded_t*>(message), ioFailure);
    break;
  case LeaderboardHandler::kDownload:
    OnDownloaded(h, *static_cast<steam::LeaderboardScoresDownloaded_t*>(message), ioFailure);
    break;
  }
}

// The CCallResult constructor only stores the owner pointer; no message can arrive until Arm gives
// it a call handle.
LeaderboardHandler::LeaderboardHandler(Kind kind, int32_t messageId, int32_t size)
    : kind(kind), result(messageId, size, Dispatch, this) {}

// Deleting the handler also cancels its call result if that is still armed. The pointer must not
// be used afterwards.
void Release(LeaderboardHandler* h) {
  g_leaderboards.handlers.erase(std::remove(g_leaderboards.handlers.begin(), g_leaderboards.handlers.end(), h), g_leaderboards.handlers.end());
  delete h;
}

// Arms a new handler with the call; a call the client refused to start is dropped.
LeaderboardHandler* Arm(LeaderboardHandler* h, steam::SteamAPICall_t call) {
  h->result.Set(call);
  // The handler is not in the list yet, so a plain delete is enough. Callers get null and must not
  // touch their own pointer again.
  if (!h->result.Armed()) {
    delete h;
    return nullptr;
  }
  g_leaderboards.handlers.push_back(h);
  return h;
}

// Null before start-up has made the interface record, and also when the client did not give this
// interface or one asked for before it.
steam::ISteamUserStats* Stats() { return g_steam.interfaces ? g_steam.interfaces->userStats : nullptr; }

bool LoggedOn() {
  steam::ISteamUser* user = g_steam.interfaces ? g_steam.interfaces->user : nullptr;
  return user && user->BLoggedOn();
}

// Names are compared on their first 128 characters.
std::string BoardName(const char* name) { return std::string(name, strnlen(name, kNameField)); }

// Names must have gone through BoardName first, so that long ones are cut alike. The returned
// pointer holds only until the table grows or loses a slot.
LeaderboardSlot* FindSlot(const std::string& name) {
  for (LeaderboardSlot& s : g_leaderboards.table)
    if (s.name == name) return &s;
  return nullptr;
}

// The handler keeps the name and settings because OnFound needs them to find the slot and to
// repeat the same call after an I/O failure.
void StartFind(const std::string& name, bool create, int32_t sort, int32_t display) {
  // The 16 here, like the 32 and 24 in the two senders below, must equal the message size checked
  // by the static_asserts.
  auto* h = new LeaderboardHandler(LeaderboardHandler::kFind, steam::kMsgLeaderboardFindResult, 16);
  h->name = name;
  h->create = create;
  h->sort = sort;
  h->display = display;
  Arm(h, create ? Stats()->FindOrCreateLeaderboard(name.c_str(), sort, display) : Stats()->FindLeaderboard(name.c_str()));
}

// The board's handle when it has been found; otherwise starts a find for a name never seen.
bool LookupForUse(const std::string& name, uint64_t* board) {
  // A board known but not yet found gives false without another find, since one was started when
  // its slot was made.
  if (LeaderboardSlot* s = FindSlot(name)) {
    *board = s->board;
    return s->found;
  }
  LeaderboardSlot slot;
  slot.name = name;
  // Grows in steps of 64, for instance from 64 to 128 slots. Growing moves the slots, so pointers
  // taken earlier become invalid.
  if (g_leaderboards.table.size() == g_leaderboards.table.capacity()) g_leaderboards.table.reserve(g_leaderboards.table.capacity() + 64);
  g_leaderboards.table.push_back(slot);
  StartFind(name, false, 0, 0);
  return false;
}

// Null for a missing record, one without data or one too small for the struct, so callers test a
// single pointer.
LeaderboardDownloadResult* DownloadData(HTTP_REQ_CONTEXT* r) {
  return r && r->data && r->dataSize >= int32_t(sizeof(LeaderboardDownloadResult))
             ? reinterpret_cast<LeaderboardDownloadResult*>(r->data)
             : nullptr;
}

// Completes the record as failed, so the game still gets its event, with status -1. A record that
// no longer exists is ignored.
void FailDownload(int32_t requestId) {
  HTTP_REQ_CONTEXT* r = Async_FindRecord(requestId);
  if (!r) return;
  if (LeaderboardDownloadResult* d = DownloadData(r)) d->result = -1;
  Async_SetStatus(r, ASYNC_COMPLETE);
}

// An empty details list goes out as a null pointer with count 0. If the client refuses the call,
// Arm drops it and no upload event follows.
void SendUpload(uint64_t board, int32_t method, int32_t score, const std::vector<int32_t>& details, int32_t postId) {
  auto* h = new LeaderboardHandler(LeaderboardHandler::kUpload, steam::kMsgLeaderboardScoreUploaded, 32);
  h->postId = postId;
  Arm(h, Stats()->UploadLeaderboardScore(board, method, score, details.empty() ? nullptr : details.data(),
                                         int32_t(details.size())));
}

void SendDownload(uint64_t board, int32_t type, int32_t start, int32_t end, int32_t requestId) {
  auto* h = new LeaderboardHandler(LeaderboardHandler::kDownload, steam::kMsgLeaderboardScoresDownloaded, 24);
  // Lets OnDownloaded find the async record again. After Arm only the parameter is used, since the
  // handler may be gone.
  h->requestId = requestId;
  // A download the client refused to start ends now, so its event still comes.
  if (!Arm(h, Stats()->DownloadLeaderboardEntries(board, type, start, end))) FailDownload(requestId);
}

// Goes through the whole list after a find succeeds, sending the requests whose board is now found
// and keeping the others. New requests are inserted at the front, so the newest goes out first.
void SendPending() {
  for (auto it = g_leaderboards.pending.begin(); it != g_leaderboards.pending.end();) {
    const LeaderboardSlot* s = FindSlot(it->name);
    if (!s || !s->found) {
      ++it;
      continue;
    }
    const char* name = Stats()->GetLeaderboardName(s->board);
    if (it->isPost) {
      DebugConsole->Output("Sending queued LB post: %s, %d \n", name ? name : "", it->score);
      SendUpload(s->board, 1, it->score, it->details, it->postId);
    } else {
      DebugConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", it->name.c_str(), it->requestId, it->type,
                           it->rangeStart, it->rangeEnd);
      SendDownload(s->board, it->type, it->rangeStart, it->rangeEnd, it->requestId);
    }
    // The erase returns the next element, so the loop steps forward itself only when it keeps an
    // entry.
    it = g_leaderboards.pending.erase(it);
  }
}

// A board Steam reports missing: its gets end with status -1, its posts silently.
void DropPending(const std::string& name) {
  for (auto it = g_leaderboards.pending.begin(); it != g_leaderboards.pending.end();) {
    if (it->name != name) {
      ++it;
      continue;
    }
    if (!it->isPost) FailDownload(it->requestId);
    it = g_leaderboards.pending.erase(it);
  }
}

// An I/O failure repeats the call with the same handler, a found board stores its handle and sends
// what was waiting, and a missing board loses its slot, so a later request for the name starts a
// new find.
void OnFound(LeaderboardHandler* h, const steam::LeaderboardFindResult_t& m, bool ioFailure) {
  LeaderboardSlot* s = FindSlot(h->name);
  if (!s) {
    DebugConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", h->name.c_str());
    Release(h);
    return;
  }
  if (ioFailure) {
    DebugConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", h->name.c_str());
    // CCallResult::Run cleared the old call handle before coming here, so the same object can be
    // armed again.
    h->result.Set(h->create ? Stats()->FindOrCreateLeaderboard(h->name.c_str(), h->sort, h->display)
                            : Stats()->FindLeaderboard(h->name.c_str()));
    if (!h->result.Armed()) Release(h);
    return;
  }
  if (m.found) {
    DebugConsole->Output("found leaderboard: %s\n", h->name.c_str());
    // Must be set before SendPending runs, which sends only to boards marked found.
    s->found = true;
    s->board = m.board;
    SendPending();
  } else {
    DebugConsole->Output("Failed to find leaderboard \"%s\"\n", h->name.c_str());
    // After the waiting requests are dropped, the last slot is copied over the missing one and the
    // end removed, so table order is not kept: A, B, C without A becomes C, B.
    DropPending(h->name);
    *s = g_leaderboards.table.back();
    g_leaderboards.table.pop_back();
  }
  Release(h);
}

// Escapes '"' and '\' only.
std::string Escaped(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out;
}

// Builds the JSON text the game gets under "entries". A row with score 50, rank 2 and no details
// reads { "name":"P1" , "score":50 , "rank":2 }.
std::string EntriesText(const LeaderboardDownloadResult& d) {
  steam::ISteamFriends* friends = g_steam.interfaces ? g_steam.interfaces->friends : nullptr;
  std::string text = "{\n\"entries\": [\n";
  // Only the score and rank are printed here; the name and data vary in length and are appended to
  // the string directly.
  char line[160];
  for (int32_t i = 0; i < d.count; ++i) {
    const steam::LeaderboardEntry_t& e = d.entries[i];
    const std::string name = Escaped(friends ? friends->GetFriendPersonaName(e.user) : "");
    const int32_t detailCount = std::clamp(d.details[i][0], 0, kMaxDetails);
    text += "{ \"name\":\"" + name + "\" , ";
    std::snprintf(line, sizeof line, "\"score\":%d , \"rank\":%d", e.score, e.globalRank);
    text += line;
    if (detailCount > 0) {
      uint8_t bytes[kMaxDetails * 4];
      // Splits each value into bytes, lowest first, which reverses the packing in ScoreDetails.
      // Details travel as whole values, so an upload of 5 bytes comes back as 8, the last three
      // zero.
      for (int32_t k = 0; k < detailCount; ++k) {
        const uint32_t v = uint32_t(d.details[i][1 + k]);
        for (int b = 0; b < 4; ++b) bytes[k * 4 + b] = uint8_t(v >> (8 * b));
      }
      text += ", \"data\":\"" + Base64_Encode(bytes, size_t(detailCount) * 4) + "\" }";
    } else {
      text += " }";
    }
    // JSON allows no comma after the last element, so that row gets only the line break.
    text += i + 1 < d.count ? ",\n" : "\n";
  }
  return text + "]}";
}

int32_t DownloadEvent(HTTP_REQ_CONTEXT* r, void*, int32_t* mapOut) {
  const LeaderboardDownloadResult* d = DownloadData(r);
  // The result starts at -1 and becomes 1 only in OnDownloaded, so a record completed any other
  // way reports status -1, with 0 in place of the name, count and entries.
  const bool ok = d && d->result == 1;
  if (!ok) {
    const DsMapEntryInit entries[] = {
        {"event_type", 0, "leaderboard_download"}, {"id", double(r->id), nullptr}, {"status", -1, nullptr},
        {"lb_name", 0, nullptr},                   {"num_entries", 0, nullptr},    {"entries", 0, nullptr},
    };
    *mapOut = DsMap_CreateWithEntries(entries, 6);
    return kSteamAsyncEvent;
  }
  const std::string text = EntriesText(*d);
  const DsMapEntryInit entries[] = {
      {"event_type", 0, "leaderboard_download"}, {"id", double(r->id), nullptr},
      {"status", 0, nullptr},                    {"lb_name", 0, d->name},
      {"num_entries", double(d->count), nullptr}, {"entries", 0, text.c_str()},
  };
  *mapOut = DsMap_CreateWithEntries(entries, 6);
  return kSteamAsyncEvent;
}

void OnDownloaded(LeaderboardHandler* h, const steam::LeaderboardScoresDownloaded_t& m, bool ioFailure) {
  HTTP_REQ_CONTEXT* r = Async_FindRecord(h->requestId);
  LeaderboardDownloadResult* d = DownloadData(r);
  // Without the record there is nowhere to put the rows, so only the handler is released.
  if (!d) {
    DebugConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
    Release(h);
    return;
  }
  if (ioFailure) {
    d->result = -1;
    DebugConsole->Output("Download leaderboard scores: IO Failure\n");
  } else {
    d->result = 1;
    d->board = m.board;
    const char* name = Stats()->GetLeaderboardName(m.board);
    std::snprintf(d->name, sizeof d->name, "%s", name ? name : "");
    // Held to the array size: 250 becomes 100, and a negative count becomes 0. The game sees this
    // value as num_entries.
    d->count = std::clamp(m.count, 0, kMaxEntries);
    DebugConsole->Output("got scores for lb:%s %d entries\n", d->name, d->count);
    for (int32_t i = 0; i < d->count; ++i) {
      std::memset(&d->entries[i], 0, sizeof d->entries[i]);
      // Set before the fetch, so a row the client cannot deliver stays in the list with no details
      // instead of a leftover count.
      d->details[i][0] = 0;
      if (!Stats()->GetDownloadedLeaderboardEntry(m.entries, i, &d->entries[i], &d->details[i][1], kMaxDetails))
        continue;
      // The entry may report more details than were fetched: 70 becomes 64, the number of values
      // this row can hold.
      d->details[i][0] = std::clamp(d->entries[i].detailCount, 0, kMaxDetails);
    }
  }
  // The result data must be in place by now, because completing the record hands it over to become
  // an event.
  Async_SetStatus(r, ASYNC_COMPLETE);
  Release(h);
}

// Posts its event directly, without an async record. Every outcome posts one, I/O failure
// included, and post_id lets game code match it to the value Upload returned.
void OnUploaded(LeaderboardHandler* h, const steam::LeaderboardScoreUploaded_t& m, bool ioFailure) {
  const char* board = Stats()->GetLeaderboardName(m.board);
  const char* name = board ? board : "";
  int32_t success = 0, updated = 0;
  if (ioFailure) {
    DebugConsole->Output("IO Error uploading score %d to \"%s\"\n", m.score, name);
  } else if (m.success) {
    DebugConsole->Output(m.scoreChanged ? "uploaded score %d to lb %s - score was updated\n"
                                        : "uploaded score %d to lb %s - score was not updated\n",
                         m.score, name);
    success = 1;
    // An upload can succeed and still give 0 here, when the client reports that the score did not
    // change.
    updated = m.scoreChanged ? 1 : 0;
  } else {
    DebugConsole->Output("Failed to upload score %d to \"%s\"\n", m.score, name);
  }
  const DsMapEntryInit entries[] = {
      {"event_type", 0, "leaderboard_upload"}, {"lb_name", 0, name},
      {"success", double(success), nullptr},   {"updated", double(updated), nullptr},
      {"post_id", double(h->postId), nullptr}, {"score", double(m.score), nullptr},
  };
  Async_PostEvent(DsMap_CreateWithEntries(entries, 6), kSteamAsyncEvent);
  Release(h);
}

// The buffer's bytes up to its position, at most 256, as whole little-endian 32-bit values.
std::vector<int32_t> ScoreDetails(int32_t bufferIndex) {
  std::vector<int32_t> details;
  // Builtins without a buffer argument pass -1, which quietly means no details. An index with no
  // buffer behind it is logged, and the score then goes out alone.
  if (bufferIndex < 0) return details;
  IBuffer* b = Buffer_Lookup(bufferIndex);
  if (!b) {
    DebugConsole->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
    return details;
  }
  // The position may stand past the bytes in use, so the smaller of the two counts.
  int32_t length = std::min(b->position, b->usedSize);
  if (length <= 0 || !b->data) return details;
  if (length > kMaxScoreBytes) {
    DebugConsole->Output(
        "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", length);
    length = kMaxScoreBytes;
  }
  uint8_t bytes[kMaxScoreBytes + 3] = {};
  std::memcpy(bytes, b->data, size_t(length));
  // Rounds up to whole values, zero bytes filling the last. Five bytes 01 02 03 04 05 make (5 + 3)
  // / 4 = 2 values, 0x04030201 and 0x00000005.
  details.resize(size_t(length + 3) / 4);
  for (size_t k = 0; k < details.size(); ++k)
    details[k] = int32_t(uint32_t(bytes[k * 4]) | uint32_t(bytes[k * 4 + 1]) << 8 | uint32_t(bytes[k * 4 + 2]) << 16 |
                         uint32_t(bytes[k * 4 + 3]) << 24);
  return details;
}

// Returns the post id, or -1 when not logged on. The id is handed out whether the upload is sent
// now or waits for its board.
int32_t Upload(const char* boardName, int32_t score, int32_t bufferIndex, bool force) {
  if (!LoggedOn() || !Stats()) {
    DebugConsole->Output("Upload score failed: must be logged on\n");
    return -1;
  }
  // Copied out now, because game code may change or delete the buffer while the upload waits.
  const std::vector<int32_t> details = ScoreDetails(bufferIndex);
  const std::string name = BoardName(boardName);
  const int32_t postId = g_leaderboards.nextPostId++;
  uint64_t board = 0;
  if (LookupForUse(name, &board)) {
    SendUpload(board, force ? 2 : 1, score, details, postId);
  } else {
    PendingLeaderboardRequest p;
    p.name = name;
    p.isPost = true;
    p.score = score;
    p.postId = postId;
    p.details = details;
    g_leaderboards.pending.insert(g_leaderboards.pending.begin(), p);
  }
  return postId;
}

// Returns the async request id that the event repeats as "id". The record is made before the board
// is looked up, so sent and waiting requests alike have one to complete.
int32_t Download(const char* boardName, int32_t type, int32_t start, int32_t end) {
  if (!LoggedOn() || !Stats()) {
    DebugConsole->Output("Download scores failed: must be logged on\n");
    return -1;
  }
  auto* record = new HTTP_REQ_CONTEXT("leaderboard_download", int32_t(sizeof(LeaderboardDownloadResult)), DownloadEvent,
                                      nullptr, nullptr, true);
  const int32_t requestId = record->id;
  if (LeaderboardDownloadResult* d = DownloadData(record)) d->result = -1;
  const std::string name = BoardName(boardName);
  uint64_t board = 0;
  if (LookupForUse(name, &board)) {
    SendDownload(board, type, start, end, requestId);
  } else {
    PendingLeaderboardRequest p;
    p.name = name;
    p.type = type;
    p.rangeStart = start;
    p.rangeEnd = end;
    p.requestId = requestId;
    g_leaderboards.pending.insert(g_leaderboards.pending.begin(), p);
  }
  return requestId;
}

// The first test of each builtin here: it writes the -1 result itself, so callers need only
// return.
bool Gate(RValue& result) {
  if (Steam_IsInitialised()) return true;
  RValue_SetReal(&result, -1);
  return false;
}

}  // namespace

void Steam_Leaderboards_Init() {
  // Ids start again at 1, so a post id is unique only within one run of the service.
  g_leaderboards.nextPostId = 1;
  g_leaderboards.table.clear();
  g_leaderboards.table.reserve(64);
  g_leaderboards.pending.clear();
}

void Steam_Leaderboards_Free() {
  // Deletes directly, because Release would change the list during the loop. Each deletion
  // unregisters a call still armed, so the entry points must still be set.
  for (LeaderboardHandler* h : g_leaderboards.handlers) delete h;
  g_leaderboards.handlers.clear();
  g_leaderboards.table.clear();
  g_leaderboards.pending.clear();
}

// Returns 1 as soon as the request is accepted, not when the board exists; the outcome of the find
// is only logged and kept in the slot. Not being logged on gives 0.
BUILTIN(F_SteamCreateLeaderboard) {
  if (!Gate(result)) return;
  if (!LoggedOn() || !Stats()) {
    DebugConsole->Output("Create leaderboard failed: must be logged on\n");
    RValue_SetReal(&result, 0);
    return;
  }
  const std::string name = BoardName(VXGS(arg, 0));
  const int32_t sort = VXGI32(arg, 1), display = VXGI32(arg, 2);
  LeaderboardSlot* s = FindSlot(name);
  if (!s) {
    g_leaderboards.table.push_back(LeaderboardSlot{0, name, false, false});
    s = &g_leaderboards.table.back();
  }
  // A repeated create for a board already found or asked for sends nothing, and its sort and
  // display values are ignored.
  if (!s->found && !s->createRequested) {
    s->createRequested = true;
    StartFind(name, true, sort, display);
  }
  RValue_SetReal(&result, 1);
}

BUILTIN(F_SteamUploadScore) {
  if (Gate(result)) RValue_SetReal(&result, Upload(VXGS(arg, 0), VXGI32(arg, 1), -1, false));
}

BUILTIN(F_SteamUploadScoreExt) {
  if (Gate(result)) RValue_SetReal(&result, Upload(VXGS(arg, 0), VXGI32(arg, 1), -1, VXGB(arg, 2)));
}

BUILTIN(F_SteamUploadScoreBuffer) {
  if (Gate(result)) RValue_SetReal(&result, Upload(VXGS(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), false));
}

BUILTIN(F_SteamUploadScoreBufferExt) {
  if (Gate(result)) RValue_SetReal(&result, Upload(VXGS(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), VXGB(arg, 3)));
}

BUILTIN(F_SteamDownloadScores) {
  if (Gate(result)) RValue_SetReal(&result, Download(VXGS(arg, 0), 0, VXGI32(arg, 1), VXGI32(arg, 2)));
}

BUILTIN(F_SteamDownloadScoresAroundUser) {
  if (Gate(result)) RValue_SetReal(&result, Download(VXGS(arg, 0), 1, VXGI32(arg, 1), VXGI32(arg, 2)));
}

// Takes no range from game code: start and end both go out as 0.
BUILTIN(F_SteamDownloadFriendsScores) {
  if (Gate(result)) RValue_SetReal(&result, Download(VXGS(arg, 0), 2, 0, 0));
}

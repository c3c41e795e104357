// The async event queue: results posted from any thread reach instances in the async
// stage with their map as async_load, in posting order, and the map dies with the event.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "collision_fixture.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "scene/async_events.h"

namespace collisiontest {
namespace {

using V = std::vector<std::string>;

constexpr int32_t kEvAsyncHttp = 62;
constexpr int32_t kEvAsyncSave = 72;

struct Seen {
  int32_t event;
  int32_t map;
  bool mapLive;
  std::string value;
};
std::vector<Seen> g_seen;
int32_t g_spawn = -1;

void AsyncHandler(CInstance* self, CInstance*) {
  Seen s{g_Event.number, AsyncEvent_CurrentMap, DsMap_Get(AsyncEvent_CurrentMap) != nullptr, ""};
  g_seen.push_back(s);
  if (g_spawn >= 0) {
    Room_AddInstance(0, 0, g_spawn);
    g_spawn = -1;
  }
}

class AsyncTest : public CollisionGameTest {
protected:
  void SetUp() override {
    CollisionGameTest::SetUp();
    Async_FreeAll();
    g_seen.clear();
    g_spawn = -1;
    datafile::ObjectRecord r = Obj("o_listener", -1);
    r.events.push_back({EVENT_OTHER, kEvAsyncHttp, game.Code("http", AsyncHandler)});
    r.events.push_back({EVENT_OTHER, kEvAsyncSave, game.Code("save", AsyncHandler)});
    game.Object(r);
    ASSERT_EQ("", Load(game));
  }
  void TearDown() override {
    Async_FreeAll();
    CollisionGameTest::TearDown();
  }
  static int32_t MapWith(const char* key, const char* value) {
    const DsMapEntryInit e[] = {{key, 0.0, value}};
    return DsMap_CreateWithEntries(e, 1);
  }
  eventtest::Game game;
};

TEST_F(AsyncTest, ResultPostedFromAnotherThreadReachesTheInstance) {
  Make(0);
  int32_t posted = -1;
  DsMutex_AdmitWorker();
  std::thread worker([&posted] {
    posted = MapWith("status", "done");
    Async_PostEvent(posted, kEvAsyncHttp);
  });
  worker.join();
  DsMutex_DismissWorker();
  EXPECT_EQ(-1, AsyncEvent_CurrentMap);
  EXPECT_TRUE(g_seen.empty());  // nothing happens outside the stage
  AsyncEvents();
  ASSERT_EQ(1u, g_seen.size());
  EXPECT_EQ(kEvAsyncHttp, g_seen[0].event);
  EXPECT_EQ(posted, g_seen[0].map);
  EXPECT_TRUE(g_seen[0].mapLive);
  EXPECT_EQ(-1, AsyncEvent_CurrentMap);
  EXPECT_EQ(nullptr, DsMap_Get(posted));  // the map lived exactly for the event
  EXPECT_EQ(0, Async_PendingCount());
}

TEST_F(AsyncTest, ResultsArriveInPostingOrderAndLateInstancesWait) {
  Make(0);
  const int32_t first = MapWith("n", "1");
  const int32_t second = MapWith("n", "2");
  Async_PostEvent(first, kEvAsyncSave);
  Async_PostEvent(second, kEvAsyncHttp);
  Async_PostEvent(MapWith("n", "3"), 64);  // nobody listens: the map still goes
  g_spawn = 0;  // the first event makes a second listener
  AsyncEvents();
  ASSERT_EQ(2u, g_seen.size());  // the new listener missed the second result
  EXPECT_EQ(first, g_seen[0].map);
  EXPECT_EQ(kEvAsyncSave, g_seen[0].event);
  EXPECT_EQ(second, g_seen[1].map);
  EXPECT_EQ(0, Async_PendingCount());
  Async_PostEvent(MapWith("n", "4"), kEvAsyncHttp);
  AsyncEvents();
  EXPECT_EQ(4u, g_seen.size());  // both listeners now
}

TEST_F(AsyncTest, EventsThisStageDoesNotPerformAreDropped) {
  Make(0);
  struct Case {
    int32_t number;
  } cases[] = {{65}, {68}, {59}, {76}};
  for (const Case& c : cases) {
    const int32_t map = MapWith("k", "v");
    Async_PostEvent(map, c.number);
    AsyncEvents();
    EXPECT_TRUE(g_seen.empty()) << c.number;
    EXPECT_EQ(nullptr, DsMap_Get(map)) << c.number;
  }
}

int32_t g_frames = 0;
void CountFrame(HTTP_REQ_CONTEXT*) { ++g_frames; }

TEST_F(AsyncTest, RecordInProgressGivesProgressEachFrameUntilComplete) {
  Make(0);
  g_frames = 0;
  // The constructor links the record under the lock; the test is its only thread.
  HTTP_REQ_CONTEXT* r = new HTTP_REQ_CONTEXT("http://example.invalid/a", 16, AsyncEvent_Process, nullptr, nullptr, true);
  r->perFrame = CountFrame;
  AsyncEvents();  // pending: only its per-frame work
  EXPECT_EQ(1, g_frames);
  EXPECT_TRUE(g_seen.empty());
  r->contentLength = 100;
  r->bytesReceived = 40;
  Async_SetStatus(r, ASYNC_IN_PROGRESS);
  AsyncEvents();
  AsyncEvents();
  ASSERT_EQ(2u, g_seen.size());
  EXPECT_EQ(kEvAsyncHttp, g_seen[0].event);
  EXPECT_TRUE(g_seen[0].mapLive);
  EXPECT_EQ(1, Async_PendingCount());
  EXPECT_EQ(3, g_frames);
}

// The value stored under text key `key`, or "<none>".
std::string Entry(int32_t map, const char* key) {
  CDS_Map* m = DsMap_Get(map);
  if (!m) return "<no map>";
  RValue k;
  RValue_SetString(&k, key);
  const CDS_MapEntry* e = m->Find(&k);
  RValue_Free(&k);
  const char* text = e ? RValue_GetCString(&e->value) : nullptr;
  return text ? text : "<none>";
}

TEST_F(AsyncTest, ResponseHeadersKeepTheFirstValueOfEachKey) {
  HTTP_REQ_CONTEXT* r = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
  HttpHeaders_Parse(r, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nContent-Type: other\nX-Odd: a: b\nNoColon\n");
  HttpHeaders_Parse(r, nullptr);
  EXPECT_EQ("text/plain", Entry(r->map, "Content-Type"));
  EXPECT_EQ("a: b", Entry(r->map, "X-Odd"));
  EXPECT_EQ("<none>", Entry(r->map, "NoColon"));
  ASSERT_NE(nullptr, DsMap_Get(r->map));
  EXPECT_EQ(2, DsMap_Get(r->map)->Size());
  const int32_t map = r->map;
  Async_FreeAll();
  EXPECT_EQ(nullptr, DsMap_Get(map));  // the record's map goes with it
}

}  // namespace
}  // namespace collisiontest

// HTTP requests against a server the test starts on 127.0.0.1: the request builtins'
// checks, what reaches the server, the thread limit, responses into buffers, and bodies
// past the cap.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/ds.h"
#include "data/ds_types.h"
#include "file_builtins_fixture.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/http.h"
#include "support/http_requests.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "platform/os.h"

namespace filestest {
namespace {

using Event = std::map<std::string, std::string>;
std::vector<Event> g_events;

// Keeps each final event's map as texts (progress events, "status" 1, are passed over).
void Keep(int32_t number) {
  if (number != 62) return;
  Event e;
  DsMutexLock ds;
  if (CDS_Map* m = DsMap_Get(AsyncEvent_CurrentMap))
    for (CDS_MapEntry* x = m->First(); x; x = m->Next(x))
      e[RValue_ToTempString(&x->key)] = RValue_ToTempString(&x->value);
  if (e["status"] != "1") g_events.push_back(e);
}

const Event* EventOf(int id) {
  for (const Event& e : g_events)
    if (e.at("id") == std::to_string(id)) return &e;
  return nullptr;
}

class Http : public FileBuiltins {
protected:
  void SetUp() override {
    FileBuiltins::SetUp();
    g_events.clear();
    testsupport::HttpTestServer::Response hello;
    hello.headers = {{"X-Glimmer", "lantern"}};
    hello.body = "hello";
    server.Route("/hello", hello);
  }
  void TearDown() override {
    LoadSave_HttpShutdown();
    Async_FreeAll();
    FileBuiltins::TearDown();
  }
  int Get(const std::string& url) {
    Val u(url.c_str());
    return int(Num("http_get", {&u}));
  }
  static std::string SavePath(const char* name) {
    std::string path;
    LoadSave_GetSavePath(path, name);
    return path;
  }
  testsupport::HttpTestServer server;
};

TEST_F(Http, OnlyHttpAndHttpsUrlsStartRequests) {
  for (const char* url : {"ftp://127.0.0.1/x", "HTTP://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1/x", ""}) {
    Val u(url);
    EXPECT_EQ(Num("http_get", {&u}), -1) << url;
    Val name("out.txt");
    EXPECT_EQ(Num("http_get_file", {&u, &name}), -1) << url;
  }
  EXPECT_EQ(LoadSave_HttpThreadCount(), 0);
}

// Redirects are followed within http and https; the event names the url asked for.
TEST_F(Http, RedirectsAreFollowedWithinHttp) {
  testsupport::HttpTestServer::Response moved;
  moved.status = 302;
  moved.headers = {{"Location", "/hello"}};
  server.Route("/moved", moved);
  const int id = Get(server.Url("/moved"));
  testsupport::FinishHttpRequests(Keep);
  const Event* e = EventOf(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->at("status"), "0");
  EXPECT_EQ(e->at("http_status"), "200");
  EXPECT_EQ(e->at("result"), "hello");
  EXPECT_EQ(e->at("url"), server.Url("/moved"));
}

TEST(HttpUrls, CredentialsAreLeftOutOfTheReportedUrl) {
  const struct {
    const char* given;
    const char* reported;
  } cases[] = {
      {"http://user:pw@host/a", "http://host/a"},
      {"https://user@host:8080/a?b=c@d", "https://host:8080/a?b=c@d"},
      {"http://host/a@b", "http://host/a@b"},
      {"http://a:b@c@host", "http://host"},
      {"http://host", "http://host"},
  };
  for (const auto& c : cases) EXPECT_EQ(Http_UrlWithoutCredentials(c.given), c.reported) << c.given;
}

// Eight threads run at once; the ninth request waits and runs when one ends. The ids
// follow one another.
TEST_F(Http, NineRequestsRunEightAtATime) {
  testsupport::HttpTestServer::Response slow;
  slow.body = "slow";
  slow.delayMs = 300;
  server.Route("/slow", slow);
  std::vector<int> ids;
  for (int i = 0; i < 9; ++i) ids.push_back(Get(server.Url("/slow")));
  for (int i = 1; i < 9; ++i) EXPECT_EQ(ids[size_t(i)], ids[0] + i);
  EXPECT_EQ(LoadSave_HttpThreadCount(), kHttpMaxThreads);
  testsupport::FinishHttpRequests(Keep);
  testsupport::FinishHttpRequests(Keep);
  ASSERT_EQ(g_events.size(), 9u);
  for (int id : ids) {
    const Event* e = EventOf(id);
    ASSERT_NE(e, nullptr) << id;
    EXPECT_EQ(e->at("status"), "0");
    EXPECT_EQ(e->at("result"), "slow");
  }
}

// A header key or value with a line break would add headers of its own: the request is
// refused. Content-Length is the client's to send, the body cut to it when shorter.
TEST_F(Http, RequestHeadersAreCheckedAndTheBodyFollowsContentLength) {
  server.Route("/echo", {});
  Val url(server.Url("/echo").c_str()), method("PUT"), body("0123456789");
  const int32_t headers = int32_t(DsMap_Create());
  DsMap_AddString(headers, "X-Ok", "yes");
  DsMap_AddString(headers, "Content-Length", "5");
  Val map(static_cast<double>(headers));
  const int id = int(Num("http_request", {&url, &method, &map, &body}));
  EXPECT_GE(id, 0);
  testsupport::FinishHttpRequests(Keep);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].body, "01234");
  EXPECT_EQ(requests[0].headers.at("x-ok"), "yes");

  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"X-Evil", "a\r\nX-Injected: 1"}, {"X-Evil\nX-Injected", "1"}}) {
    const int32_t bad = int32_t(DsMap_Create());
    DsMap_AddString(bad, key, value);
    Val badMap(static_cast<double>(bad));
    EXPECT_EQ(Num("http_request", {&url, &method, &badMap, &body}), -1) << key;
    DsMap_Destroy(bad);
  }
  Val badMethod("GET /x HTTP/1.1\r\nX:");
  EXPECT_EQ(Num("http_request", {&url, &badMethod, &map, &body}), -1);
  testsupport::FinishHttpRequests(Keep);
  EXPECT_EQ(server.Requests().size(), 1u);
  DsMap_Destroy(headers);
}

// A request whose body is an empty buffer receives its response into that buffer, at the
// buffer's position.
TEST_F(Http, AnEmptyBufferBodyReceivesTheResponse) {
  Val url(server.Url("/hello").c_str()), method("GET"), noHeaders(-1.0);
  const int buffer = Buffer_Create(4, buffer_grow, 1);
  Buffer_Lookup(buffer)->position = 2;
  Val body(static_cast<double>(buffer));
  const int id = int(Num("http_request", {&url, &method, &noHeaders, &body}));
  testsupport::FinishHttpRequests(Keep);
  const Event* e = EventOf(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->at("status"), "0");
  EXPECT_EQ(e->at("result"), "7");
  EXPECT_EQ(e->at("sizeDownloaded"), "5");
  IBuffer* b = Buffer_Lookup(buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->data) + 2, 5), "hello");
  Buffer_FreeSlot(buffer);
}

// A response announcing a terabyte ends the request at once: status -1, and the request's
// block never grew past its starting size.
TEST_F(Http, ABodyPastTheCapEndsTheRequestWithoutGrowingItsBlock) {
  testsupport::HttpTestServer::Response huge;
  huge.announcedLength = 1LL << 40;
  huge.body = "start";
  server.Route("/huge", huge);
  static int32_t blockSize, received;
  blockSize = received = -1;
  LoadSave_HttpGet(
      server.Url("/huge").c_str(),
      [](HTTP_REQ_CONTEXT* r, void*, int32_t* mapOut) {
        blockSize = r->dataSize;
        received = r->bytesReceived;
        *mapOut = -1;
        return int32_t(0);
      },
      nullptr, nullptr);
  const int id = Get(server.Url("/huge"));
  testsupport::FinishHttpRequests(Keep);
  EXPECT_EQ(blockSize, 131072);
  EXPECT_EQ(received, 0);
  const Event* e = EventOf(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->at("status"), "-1");
  EXPECT_EQ(e->at("result"), "");
}

// http_get_file makes the file's folders at once and writes the body into the save area.
TEST_F(Http, GetFileWritesTheBodyIntoTheSaveArea) {
  Val url(server.Url("/hello").c_str()), name("downloads/deep/hello.txt");
  const int id = int(Num("http_get_file", {&url, &name}));
  EXPECT_TRUE(os::DirExists(SavePath("downloads/deep")));
  testsupport::FinishHttpRequests(Keep);
  const Event* e = EventOf(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->at("status"), "0");
  EXPECT_EQ(e->at("result"), SavePath("downloads/deep/hello.txt"));
  EXPECT_EQ(testsupport::ReadFile(SavePath("downloads/deep/hello.txt")), "hello");
}

}  // namespace
}  // namespace filestest

// HTTP requests as a game makes them in the plain runner, headless, against a server the
// test starts on 127.0.0.1: the Async HTTP event brings the body, the status and the
// response headers; a redirect to a file URL and a body announced at a terabyte end as
// failed requests; credentials in a URL reach the server but not the event.
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "shell/builtin_variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "gfx/image.h"
#include "support/http_test_server.h"

namespace {

using bytecode_e2e::BytecodeGame;
using namespace bytecode_e2e::text;

// The pushes of the texts joined with +.
std::string Join(const std::vector<std::string>& pushes) {
  std::string t = pushes[0];
  for (size_t i = 1; i < pushes.size(); ++i) t += pushes[i] + "    add.v.v\n";
  return t;
}
std::string Str(const std::string& push) { return push + Call("string", 1); }

TEST(HttpE2E, GetsArriveAsAsyncHttpEventsAndUnsafeOrHugeResponsesFail) {
  testsupport::HttpTestServer server;
  testsupport::HttpTestServer::Response hello;
  hello.headers = {{"X-Glimmer", "lantern"}};
  hello.body = "hello from the test server";
  server.Route("/hello", hello);
  testsupport::HttpTestServer::Response toFile;
  toFile.status = 302;
  toFile.headers = {{"Location", "file:///etc/passwd"}};
  server.Route("/to-file", toFile);
  testsupport::HttpTestServer::Response huge;
  huge.announcedLength = 1LL << 40;
  huge.body = "a start";
  server.Route("/huge", huge);

  Variable_BuiltIn_Init();
  const int asyncLoad = Variable_BuiltIn_Find("async_load");
  ASSERT_GE(asyncLoad, 0);
  auto field = [&](const std::string& key) {
    return S(key) + "    push.v self.#" + std::to_string(asyncLoad) + "\n" + Call("ds_map_find_value", 2);
  };
  const std::string credentialed =
      "http://walker:secret@127.0.0.1:" + std::to_string(server.port()) + "/hello";

  BytecodeGame g;
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("frames", -1, 0);
  g.w.addVariable("events", -1, 1);
  std::string create = Store(I(0), 0) + Store(I(0), 1);
  create += Show(CallWith("http_get", {S("ftp://127.0.0.1/hello")}));
  create += Show(CallWith("http_get", {S("HTTP://127.0.0.1/hello")}));
  for (const auto& [label, url] : std::vector<std::pair<std::string, std::string>>{
           {"hello", server.Url("/hello")}, {"file", server.Url("/to-file")}, {"huge", server.Url("/huge")},
           {"cred", credentialed}})
    create += Show(Join({S("made " + label + " "), Str(CallWith("http_get", {S(url)}))}));
  // Each final event (not the progress ones, "status" 1) prints one line; the fourth ends
  // the run.
  std::string event = field("status") + "    push.i.i 1\n    set.i.v eq\n    bt skip\n";
  event += Show(Join({S("evt "), Str(field("id")), S("|"), Str(field("status")), S("|"), Str(field("http_status")),
                      S("|"), field("result"), S("|"), field("url"), S("|"),
                      Str(S("X-Glimmer") + field("response_headers") + Call("ds_map_find_value", 2))}));
  event += "    push.v self.1\n    push.i.i 1\n    add.i.v\n    pop.v.v self.1\n";
  event += "    push.v self.1\n    push.i.i 4\n    set.i.v ge\n    bf skip\n";
  event += Drop(CallWith("game_end", {I(0)}));
  event += "skip:\n";
  datafile::ObjectRecord o;
  o.name = "o_http";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_http_Create_0", create)});
  o.events.push_back({datafile::kEvOther, 62, g.Code("gml_Object_o_http_Other_62", event)});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_http_Step_0", EndAfterFrames(1500))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  g.env = {{"http_proxy", ""}, {"no_proxy", "*"}};
  const e2e::RunResult r = g.Run(90000);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(bytecode_e2e::LinesInOrder(r.output, {"-1", "-1"})) << r.output;

  std::map<std::string, std::string> idOf;
  const std::regex made("made (\\w+) (-?\\d+)");
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), made), end; it != end; ++it)
    idOf[(*it)[1]] = (*it)[2];
  ASSERT_EQ(idOf.size(), 4u) << r.output;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  EXPECT_TRUE(r.Contains("evt " + idOf["hello"] + "|0|200|hello from the test server|" + base + "/hello|lantern\n"))
      << r.output;
  EXPECT_TRUE(r.Contains("evt " + idOf["cred"] + "|0|200|hello from the test server|" + base + "/hello|lantern\n"))
      << r.output;
  EXPECT_TRUE(r.Contains("evt " + idOf["file"] + "|-1|")) << r.output;
  EXPECT_TRUE(r.Contains("evt " + idOf["huge"] + "|-1|")) << r.output;
  EXPECT_FALSE(r.Contains("secret@")) << r.output;
  EXPECT_FALSE(r.Contains("root:")) << r.output;  // nothing of the local file came back

  // The redirect was not followed into the file system; the credentials went to the server
  // as a login, under the runner's user agent.
  bool sawLogin = false;
  for (const auto& q : server.Requests()) {
    EXPECT_EQ(q.headers.count("user-agent") ? q.headers.at("user-agent") : "", "Tarnwick HTTP");
    if (q.headers.count("authorization")) sawLogin = q.headers.at("authorization") == "Basic d2Fsa2VyOnNlY3JldA==";
  }
  EXPECT_TRUE(sawLogin);
}

// A sprite loaded from a URL: the image arrives over HTTP, the sprite takes its frames,
// and the Image Loaded event (Other 60) reports it.
TEST(HttpE2E, ASpriteLoadsFromAUrl) {
  std::vector<uint8_t> rgba(24 * 10 * 4, 255), png;
  ASSERT_TRUE(PNG_Encode(rgba.data(), 24, 10, png));
  testsupport::HttpTestServer server;
  testsupport::HttpTestServer::Response image;
  image.headers = {{"Content-Type", "image/png"}};
  image.body.assign(png.begin(), png.end());
  server.Route("/strip.png", image);

  Variable_BuiltIn_Init();
  const int asyncLoad = Variable_BuiltIn_Find("async_load");
  BytecodeGame g;
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("frames", -1, 0);
  g.w.addVariable("sprite", -1, 1);
  // Three frames of 8 x 10 from the 24 x 10 strip.
  const std::string create = Store(I(0), 0) + Store(CallWith("sprite_add", {S(server.Url("/strip.png")), I(3), I(0),
                                                                            I(0), I(0), I(0)}),
                                                     1);
  std::string loaded = Show(S("status") + "    push.v self.#" + std::to_string(asyncLoad) + "\n" +
                            Call("ds_map_find_value", 2));
  loaded += Show(CallWith("sprite_get_number", {Self(1)}));
  loaded += Show(CallWith("sprite_get_width", {Self(1)}));
  loaded += Drop(CallWith("game_end", {I(0)}));
  datafile::ObjectRecord o;
  o.name = "o_loader";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_loader_Create_0", create)});
  o.events.push_back({datafile::kEvOther, 60, g.Code("gml_Object_o_loader_Other_60", loaded)});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_loader_Step_0", EndAfterFrames(1500))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  g.env = {{"http_proxy", ""}, {"no_proxy", "*"}};
  const e2e::RunResult r = g.Run(90000);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(bytecode_e2e::LinesInOrder(r.output, {"0", "3", "8"})) << r.output;
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace

// The HTTP client's library is loaded by the first transfer: before it the process has not
// mapped libcurl, a library that cannot be loaded fails the transfer with a line that says
// why, and a later transfer with the real library still works.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/http_client.h"
#include "support/http_test_server.h"

namespace {

bool MapsHold(const std::string& text) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  return all.str().find(text) != std::string::npos;
}

struct Recorder : http::Receiver {
  int status = 0;
  std::string body;
  int calls = 0;
  void OnResponse(int s, const std::string&) override {
    status = s;
    ++calls;
  }
  void OnContentLength(int64_t) override { ++calls; }
  bool OnData(const uint8_t* bytes, size_t length) override {
    body.append(reinterpret_cast<const char*>(bytes), length);
    ++calls;
    return true;
  }
};

// One test, in order: the library is process-wide and loads once.
TEST(HttpLibrary, IsMappedOnlyByTheFirstTransferAndAMissingOneFailsTheTransfer) {
  ASSERT_FALSE(http::LibraryLoaded()) << "no transfer runs before this test in its process";
  EXPECT_FALSE(MapsHold("libcurl")) << "libcurl is mapped before any transfer";

  testsupport::HttpTestServer server;
  testsupport::HttpTestServer::Response hello;
  hello.body = "hello";
  server.Route("/hello", hello);
  http::Request request;
  request.url = server.Url("/hello");

  http::SetLibraryName("libcurl-absent-for-tests.so.4");
  Recorder missing;
  const std::string error = http::Perform(request, missing);
  EXPECT_EQ(error.rfind("HttpOpenRequest: the HTTP library could not be loaded (", 0), 0u) << error;
  EXPECT_NE(error.find("libcurl-absent-for-tests.so.4"), std::string::npos) << error;
  EXPECT_EQ(missing.calls, 0);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(http::LibraryLoaded());
  EXPECT_FALSE(MapsHold("libcurl"));

  http::SetLibraryName(http::kLibraryName);
  Recorder got;
  EXPECT_EQ(http::Perform(request, got), "");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "hello");
  EXPECT_TRUE(http::LibraryLoaded());
  EXPECT_TRUE(MapsHold("libcurl"));

  // Loaded once, a library named later changes nothing.
  http::SetLibraryName("libcurl-absent-for-tests.so.4");
  Recorder again;
  EXPECT_EQ(http::Perform(request, again), "");
  EXPECT_EQ(again.body, "hello");
  http::SetLibraryName(http::kLibraryName);
}

}  // namespace

// The service-table helper: a missing service is reported on the debug console once per
// name, from any thread, and a builtin row not built yet reports itself by name once and
// answers 0.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "core/service_table.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(ServiceUnsupported, EachNameIsReportedOnceWhateverTheThread) {
  CaptureStdout();
  EXPECT_FALSE(Service_WasReported("test service a"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int k = 0; k < 100; ++k) Service_Unsupported("test service a");
    });
  for (std::thread& t : threads) t.join();
  Service_Unsupported("test service b");
  Service_Unsupported("test service b");
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(1u, Count(out, "test service a: not supported yet\n")) << out;
  EXPECT_EQ(1u, Count(out, "test service b: not supported yet\n")) << out;
  EXPECT_TRUE(Service_WasReported("test service a"));
}

TEST(ServiceUnsupported, AnUnbuiltBuiltinRowNamesItselfOnceAndAnswersZero) {
  Function_Free();
  Function_Add("test_unbuilt_row", F_Unsupported, 0);
  Function_Add("test_other_unbuilt_row", F_Unsupported, 1);
  int32_t first = -1, second = -1;
  ASSERT_TRUE(Function_Find("test_unbuilt_row", &first));
  ASSERT_TRUE(Function_Find("test_other_unbuilt_row", &second));
  CaptureStdout();
  for (int call = 0; call < 3; ++call) {
    RValue result;
    RValue_MakeUndefined(&result);
    Function_CallBuiltin(nullptr, nullptr, result, 0, first, nullptr);
    EXPECT_EQ(VALUE_NUMBER, result.Kind());
    EXPECT_EQ(0.0, result.real);
  }
  RValue result;
  RValue_MakeUndefined(&result);
  Function_CallBuiltin(nullptr, nullptr, result, 0, second, nullptr);
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(1u, Count(out, "test_unbuilt_row(): not supported yet\n")) << out;
  EXPECT_EQ(1u, Count(out, "test_other_unbuilt_row(): not supported yet\n")) << out;
  Function_Free();
}

}  // namespace

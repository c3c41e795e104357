// The debugger protocol's encodings: page headers, values, counted strings, request reads
// past the end, and the value handles the debugger may send back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/rvalue.h"
#include "net/debug_internal.h"

namespace {

uint32_t U32At(const DebugWriter& w, size_t at) {
  uint32_t v;
  std::memcpy(&v, w.bytes.data() + at, 4);
  return v;
}

TEST(DebuggerProtocol, PageHeaderCountsAPageOfFiftyFromTheStart) {
  struct Case {
    int32_t total, start, count, correctedStart;
  } cases[] = {
      {60, -1, 0, 0},     // a negative start asks for all of a small container only
      {40, -1, 40, 0},
      {60, 20, 40, 20},
      {200, 100, 50, 100},
      {120, 100, 20, 100},
      {10, 30, -20, 30},  // past the end: a negative count, no elements
  };
  for (const Case& c : cases) {
    DebugWriter w;
    int32_t start = c.start;
    EXPECT_EQ(Debug_WritePageHeader(w, c.total, &start), c.count) << c.total << " " << c.start;
    EXPECT_EQ(start, c.correctedStart);
    ASSERT_EQ(w.Size(), 8u);
    EXPECT_EQ(U32At(w, 0), static_cast<uint32_t>(c.total));
    EXPECT_EQ(U32At(w, 4), static_cast<uint32_t>(c.count));
  }
}

TEST(DebuggerProtocol, ValuesCarryTheirKindWordAndPayload) {
  RValue nullText;
  RValue_MakeUnset(&nullText);
  nullText.kind = VALUE_STRING;  // a string value without text
  nullText.str = nullptr;
  RValue minusOne, yes, small, unset, text;
  RValue_MakeInt64(&minusOne, -1);
  RValue_MakeBool(&yes, true);
  RValue_MakeInt32(&small, -7);
  RValue_MakeUnset(&unset);
  RValue_MakeString(&text, "hi");

  struct Case {
    const char* name;
    const RValue* value;
    std::string bytes;
  } cases[] = {
      {"null text", &nullText, std::string("\x01\0\0\0\x07\0\0\0<null>\0", 15)},
      {"int64 -1", &minusOne, std::string("\x0a\0\0\0", 4) + std::string(8, '\xff')},
      {"bool true", &yes, std::string("\x0d\0\0\0\0\0\0\0\0\0\xf0\x3f", 12)},
      {"int32", &small, std::string("\x07\0\0\0\xf9\xff\xff\xff", 8)},
      {"unset", &unset, std::string("\xff\xff\xff\0", 4)},
      {"text", &text, std::string("\x01\0\0\0\x03\0\0\0hi\0", 11)},
  };
  for (const Case& c : cases) {
    DebugWriter w;
    Debug_WriteValue(w, *c.value);
    EXPECT_EQ(std::string(w.bytes.begin(), w.bytes.end()), c.bytes) << c.name;
  }
  RValue_Free(&text);
}

TEST(DebuggerProtocol, RequestReadsPastTheEndGiveZeroAndMarkTheRequestShort) {
  const uint8_t bytes[] = {5, 0, 0, 0, 9, 0, 0, 0, 'a', 'b', 'c'};
  DebugReader r(bytes, sizeof bytes);
  EXPECT_EQ(r.U32(), 5u);
  EXPECT_FALSE(r.Short());
  // A counted string claiming 9 bytes where 3 remain is cut to what is there.
  EXPECT_EQ(r.Text(), "abc");
  EXPECT_TRUE(r.Short());
  EXPECT_EQ(r.U64(), 0u);
  EXPECT_EQ(r.Left(), 0u);
}

TEST(DebuggerProtocol, ValueHandlesNameOnlyWhatWasHandedOutAndKeepItAlive) {
  RValue array;
  RValue_MakeArray(&array);
  RValue one;
  RValue_MakeReal(&one, 1.0);
  RefArray_SetElement(&array, &one, 0);
  const uint64_t handle = DebugHandle_Value(array);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(DebugHandle_Value(array), handle);  // the same array keeps its handle
  RefArray* held = array.arr;
  RValue_Free(&array);  // the game lets go; the handle table still holds a reference
  const RValue* found = DebugHandle_Find(handle);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->arr, held);
  EXPECT_EQ(found->arr->rows[0].items[0].real, 1.0);

  EXPECT_EQ(DebugHandle_Find(handle + 1), nullptr);
  EXPECT_EQ(DebugHandle_Find(0x00007fff12345678ull), nullptr);
  RValue number;
  RValue_MakeReal(&number, 3.0);
  EXPECT_EQ(DebugHandle_Value(number), 0u);  // numbers are no handles

  DebugHandle_Clear();
  EXPECT_EQ(DebugHandle_Find(handle), nullptr);

  VMBuffer* block = nullptr;
  int32_t offset = 0;
  EXPECT_FALSE(DebugHandle_ResolveCode(handle, &block, &offset));  // a value handle is no code
  EXPECT_FALSE(DebugHandle_ResolveCode(0x00007fff12345678ull, &block, &offset));
}

}  // namespace

// The string builtins on long texts, called through the builtin table as game code calls
// them. Sizes run from 1 KiB to 1 MiB; every operation should grow linearly with it.
//   bench_strings --benchmark_filter=Replace
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/math_core.h"

namespace {

// ASCII text of n bytes: "lorem ipsum " repeated, ending in a marker found only there.
std::string AsciiText(size_t n) {
  // Builds 12 bytes at a time up to n - 4, leaving room for the marker. n must be at least 4, or
  // the unsigned n - 4 wraps round.
  std::string s;
  while (s.size() + 4 < n) s += "lorem ipsum ";
  // Cuts the last repeat so the total is exactly n. For 32,768 bytes the loop stops at 2,731
  // repeats (32,772 bytes), trimmed here to 32,764 before the marker goes on.
  s.resize(n - 4);
  return s + "#END";
}

// Text of about n bytes mixing 1-, 2-, 3- and 4-byte code points.
std::string MixedText(size_t n) {
  // The repeated unit is 7 code points in 13 bytes. Only whole units are added, so no code point
  // is split and the text may run up to 12 bytes over: n = 1024 gives 79 units, 1,027 bytes.
  std::string s;
  while (s.size() < n) s += "a\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 z";
  return s;
}

// The builtin's index in the table. The maths and string functions are registered on the first
// call only, since every benchmark comes through here.
int32_t Id(const char* name) {
  static bool registered = false;
  if (!registered) {
    InitMathFunctions();
    registered = true;
  }
  int32_t id = -1;
  Function_Find(name, &id);
  return id;
}

// Calls builtin `name` with `args` on every iteration and releases its result.
void RunBuiltin(benchmark::State& state, const char* name, std::vector<RValue>& args, size_t bytes) {
  const int32_t id = Id(name);
  // These point into `args`, so the vector must not grow or shrink while the loop runs.
  std::vector<RValue*> pointers;
  for (RValue& a : args) pointers.push_back(&a);
  RValue result;
  for (auto _ : state) {
    Function_CallBuiltin(nullptr, nullptr, result, static_cast<int>(args.size()), id, pointers.data());
    benchmark::DoNotOptimize(result.bits);
  }
  RValue_Free(&result);
  // The arguments end here: callers build them, hand them over and must not free or use them
  // afterwards.
  for (RValue& a : args) RValue_Free(&a);
  // `bytes` is the text handled by one call, so the report shows throughput, which stays level
  // across sizes when an operation is linear.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

RValue Text(const std::string& s) {
  RValue v;
  RValue_MakeStringN(&v, s.data(), s.size());
  return v;
}

RValue Real(double d) {
  RValue v;
  RValue_MakeReal(&v, d);
  return v;
}

// '#' occurs nowhere before the marker, so the search must cross the whole text to find its match.
void BM_StringPos_AtEnd(benchmark::State& state) {
  const std::string text = AsciiText(static_cast<size_t>(state.range(0)));
  std::vector<RValue> args = {Text("#END"), Text(text)};
  RunBuiltin(state, "string_pos", args, text.size());
}

void BM_StringLength_Mixed(benchmark::State& state) {
  const std::string text = MixedText(static_cast<size_t>(state.range(0)));
  std::vector<RValue> args = {Text(text)};
  RunBuiltin(state, "string_length", args, text.size());
}

void BM_StringCopy_Tail(benchmark::State& state) {
  const std::string text = MixedText(static_cast<size_t>(state.range(0)));
  // The start counts characters while size() counts bytes. 1,027 bytes give position 256 of 553
  // characters, so the start is well inside the text and the walk to it grows with the size.
  std::vector<RValue> args = {Text(text), Real(static_cast<double>(text.size() / 4)), Real(100)};
  RunBuiltin(state, "string_copy", args, text.size());
}

void BM_StringReplaceAll(benchmark::State& state) {
  const std::string text = AsciiText(static_cast<size_t>(state.range(0)));
  // Each match grows by 4 bytes, so the result outgrows the source: 1,024 bytes hold 85 matches
  // and become 1,364.
  std::vector<RValue> args = {Text(text), Text("ipsum"), Text("dolor sit")};
  RunBuiltin(state, "string_replace_all", args, text.size());
}

void BM_StringCount_Overlapping(benchmark::State& state) {
  // With one letter throughout, "aa" matches at every position but the last, the densest case for
  // the search.
  const std::string text(static_cast<size_t>(state.range(0)), 'a');
  std::vector<RValue> args = {Text("aa"), Text(text)};
  RunBuiltin(state, "string_count", args, text.size());
}

void BM_StringInsert_Middle(benchmark::State& state) {
  const std::string text = MixedText(static_cast<size_t>(state.range(0)));
  // Position 128 of 553 characters for the smallest text, so about a quarter of it lies before the
  // insertion and the rest after.
  std::vector<RValue> args = {Text("XYZ"), Text(text), Real(static_cast<double>(text.size() / 8))};
  RunBuiltin(state, "string_insert", args, text.size());
}

void BM_StringUpper_Mixed(benchmark::State& state) {
  const std::string text = MixedText(static_cast<size_t>(state.range(0)));
  std::vector<RValue> args = {Text(text)};
  RunBuiltin(state, "string_upper", args, text.size());
}

void BM_StringHashToNewline(benchmark::State& state) {
  std::string text = AsciiText(static_cast<size_t>(state.range(0)));
  // Overwriting single bytes is sound because the text is ASCII. 1,024 bytes get 26 marks, at 0,
  // 40 and so on to 1000, besides the one in the end marker.
  for (size_t i = 0; i < text.size(); i += 40) text[i] = '#';
  std::vector<RValue> args = {Text(text)};
  RunBuiltin(state, "string_hash_to_newline", args, text.size());
}

void BM_StringFormat(benchmark::State& state) {
  std::vector<RValue> args = {Real(3.14159), Real(4), Real(2)};
  // 7 is the length of the formatted result: 4 places before the point, the point and 2 decimals,
  // "   3.14".
  RunBuiltin(state, "string_format", args, 7);
}

}  // namespace

// Three sizes: 1,024, 32,768 and 1,048,576 bytes.
BENCHMARK(BM_StringPos_AtEnd)->RangeMultiplier(32)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_StringLength_Mixed)->RangeMultiplier(32)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_StringCopy_Tail)->RangeMultiplier(32)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_StringReplaceAll)->RangeMultiplier(32)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_StringCount_Overlapping)->RangeMultiplier(32)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_StringInsert_Middle)->RangeMultiplier(32)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_StringUpper_Mixed)->RangeMultiplier(32)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_StringHashToNewline)->RangeMultiplier(32)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_StringFormat);

BENCHMARK_MAIN();

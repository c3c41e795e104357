// Script values on the hot path of native game code: copy, assign and release of each
// kind, element reads and writes, and arithmetic. Run by hand: build/.../bench/bench_values
#include <benchmark/benchmark.h>

#include "core/rvalue.h"
#include "core/rvalue_ops.h"

namespace {

// The kinds are the benchmarks' range arguments, 0 to 3, and their order must match the labels in
// KindLabel. The caller frees the value.
void MakeSample(RValue* v, int kind) {
  switch (kind) {
    case 0: RValue_MakeReal(v, 3.25); break;
    case 1: RValue_MakeString(v, "glimmerfold"); break;
    case 2:
      RValue_MakeArray(v);
      // Writing through the element pointer grows the array, one real at a time, to 8 elements.
      for (int i = 0; i < 8; ++i) RValue_SetReal(RValue_ElementPtrForWrite(v, i), i);
      break;
    case 3: RValue_MakeInt32(v, 42); break;
  }
}

const char* KindLabel(int kind) {
  static const char* const labels[] = {"number", "string", "array", "int32"};
  // Unchecked index: a new kind needs its label added here as well as its case in MakeSample.
  return labels[kind];
}

void BM_CopyFree(benchmark::State& state) {
  RValue src;
  MakeSample(&src, int(state.range(0)));
  state.SetLabel(KindLabel(int(state.range(0))));
  for (auto _ : state) {
    // A new destination each round, so the copy finds no old value to replace; BM_Assign measures
    // the case where there is one.
    RValue dst;
    RValue_Copy(&dst, &src);
    benchmark::DoNotOptimize(dst);
    RValue_Free(&dst);
  }
  RValue_Free(&src);
}
// One run for each of the four kinds.
BENCHMARK(BM_CopyFree)->DenseRange(0, 3);

void BM_Assign(benchmark::State& state) {
  RValue a, b, dst;
  MakeSample(&a, int(state.range(0)));
  MakeSample(&b, int(state.range(0)));
  state.SetLabel(KindLabel(int(state.range(0))));
  bool flip = false;
  for (auto _ : state) {
    // Alternating the sources means `dst` is never assigned from the variable it was just assigned
    // from, which could otherwise hit a shortcut for equal values.
    RValue_Assign(&dst, flip ? &a : &b);
    flip = !flip;
    benchmark::DoNotOptimize(dst);
  }
  RValue_Free(&dst);
  RValue_Free(&a);
  RValue_Free(&b);
}
BENCHMARK(BM_Assign)->DenseRange(0, 3);

void BM_StringMake(benchmark::State& state) {
  for (auto _ : state) {
    RValue v;
    RValue_MakeString(&v, "a short name");
    benchmark::DoNotOptimize(v);
    RValue_Free(&v);
  }
}
BENCHMARK(BM_StringMake);

void BM_ArrayReadWrite(benchmark::State& state) {
  RValue a, r;
  RValue_MakeArray(&a);
  for (int i = 0; i < 256; ++i) RValue_SetReal(RValue_ElementPtrForWrite(&a, i), i);
  RValue x;
  RValue_MakeReal(&x, 1);
  int32_t i = 0;
  for (auto _ : state) {
    // The mask keeps indices within the 256 elements: at i = 255 the write goes to 0 and the next
    // read is at 6. As 7 shares no factor with 256, all elements are visited before any repeats.
    RValue_GetIndexed(&r, &a, i);
    RValue_SetIndexed(&a, &x, (i + 1) & 255);
    i = (i + 7) & 255;
  }
  RValue_Free(&r);
  RValue_Free(&a);
}
BENCHMARK(BM_ArrayReadWrite);

void BM_ArrayCopyOnWrite(benchmark::State& state) {
  RValue a;
  RValue_MakeArray(&a);
  for (int i = 0; i < int(state.range(0)); ++i) RValue_SetReal(RValue_ElementPtrForWrite(&a, i), i);
  RValue x;
  RValue_MakeReal(&x, 1);
  for (auto _ : state) {
    // A new copy each round leaves `a` intact and shared again, so each write pays for a full
    // duplication. After the first write `b` would own its array and later ones would be cheap.
    RValue b;
    RValue_Copy(&b, &a);
    RValue_SetIndexed(&b, &x, 0);  // b is not the owner: copies
    RValue_Free(&b);
  }
  RValue_Free(&a);
}
// Two lengths, to tell the fixed cost of a duplication from the cost per element.
BENCHMARK(BM_ArrayCopyOnWrite)->Arg(16)->Arg(1024);

void BM_AddNumbers(benchmark::State& state) {
  RValue a, b;
  RValue_MakeReal(&a, 1.5);
  RValue_MakeReal(&b, 0.25);
  for (auto _ : state) {
    // The sum carries over between rounds: 1.5, 1.75, 2.0 and on.
    RValue_AddAssign(&a, &b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_AddNumbers);

void BM_BinaryMulInt32(benchmark::State& state) {
  RValue a, b, r;
  RValue_MakeInt32(&a, 3);
  RValue_MakeInt32(&b, 7);
  for (auto _ : state) {
    // The operands never change, so every round computes 21, well inside 32 bits.
    RValue_Mul(&r, &a, &b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BinaryMulInt32);

void BM_ModNumbers(benchmark::State& state) {
  RValue a, b, r;
  RValue_MakeReal(&a, 17.5);
  // 17.5 mod 4 is 1.5; the fractional dividend rules out a plain integer remainder.
  RValue_MakeReal(&b, 4);
  for (auto _ : state) {
    RValue_Mod(&r, &a, &b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ModNumbers);

void BM_ConcatStrings(benchmark::State& state) {
  RValue a, b, r;
  RValue_MakeString(&a, "score: ");
  RValue_MakeString(&b, "1200");
  for (auto _ : state) {
    // Joining into `r` leaves both operands as they were, so the text stays at 11 bytes instead of
    // growing every round.
    RValue_Add(&r, &a, &b);
    benchmark::DoNotOptimize(r);
  }
  RValue_Free(&r);
  RValue_Free(&a);
  RValue_Free(&b);
}
BENCHMARK(BM_ConcatStrings);

void BM_NumberText(benchmark::State& state) {
  RValue v;
  // Argument 0 prints a whole number, 1 a number with decimals, as the two may take different
  // formatting paths.
  RValue_MakeReal(&v, state.range(0) ? 1234.5678 : 1234.0);
  StringBuilder sb;
  for (auto _ : state) {
    // Rewinds the builder but keeps its buffer, so the loop measures formatting rather than
    // allocation. Without this the text would pile up round after round.
    sb.length = 0;
    RValue_ToString(&sb, &v);
    benchmark::DoNotOptimize(sb.text);
  }
  StringBuilder_Free(&sb);
}
BENCHMARK(BM_NumberText)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

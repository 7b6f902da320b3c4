// The command language's hot paths: a FOR loop with an increment and a string append, LIKE
// matching, and a plain expression.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "document/CKORDEXDoc.h"
#include "language/CCommandH.h"

namespace {

struct SFixture {
  CKORDEXDoc doc{std::string()};
  CCommandH interp{doc};
};

SFixture& Fixture() {
  static SFixture f;
  return f;
}

void BM_ForLoop(benchmark::State& state) {
  const std::string text =
      "%i = 0; %s = \"s\"; FOR(;%i < " + std::to_string(state.range(0)) + "; %i++){ %n += 1; %s += \"x\"; }";
  CCommandH& h = Fixture().interp;
  for (auto _ : state) {
    h.Execute("%n = 0;", 0);
    h.Execute(text, 0);
    h.TakeOutput();
  }
  if (h.GetVariable("%n").number != state.range(0)) state.SkipWithError("the loop did not run fully");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Like(benchmark::State& state) {
  CCommandH& h = Fixture().interp;
  h.Execute("%t = \"quarterly_report_2024_final.txt\";", 0);
  for (auto _ : state) benchmark::DoNotOptimize(h.Evaluate("%t LIKE \"*report_####*.TXT\""));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Like);

void BM_Expression(benchmark::State& state) {
  CCommandH& h = Fixture().interp;
  for (auto _ : state) benchmark::DoNotOptimize(h.Evaluate("1 + 2 * 3 - 4 / 2"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Expression);

// The cost of one statement must grow with its length, not with its square: a sum of many
// terms, a long quoted text, and a long word with '-' and '/' in it (a path).
void BM_LongSum(benchmark::State& state) {
  std::string text = "ECHO 1";
  for (int i = 1; i < state.range(0); ++i) text += "+1";
  CCommandH& h = Fixture().interp;
  for (auto _ : state) {
    h.Execute(text, 0);
    h.TakeOutput();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LongSum)->RangeMultiplier(4)->Range(1000, 64000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_LongText(benchmark::State& state) {
  const std::string quoted = "ECHO \"" + std::string(std::size_t(state.range(0)), 'q') + "\"";
  std::string word = "ECHO ";
  while (word.size() < std::size_t(state.range(0))) word += "a-b/c.d-";
  CCommandH& h = Fixture().interp;
  for (auto _ : state) {
    h.Execute(quoted, 0);
    h.Execute(word, 0);
    h.TakeOutput();
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_LongText)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The catalogue parse alone (text to records, and the records freed) on the file named by
// $LUMORA_CATALOGUE; bench/catalogue-scale runs it beside Python's json.load on the same
// file, for catalogues of several sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "catalogue/VideoCollection.h"
#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"

namespace {

void BM_CatalogueParse(benchmark::State& state) {
  const char* path = std::getenv("LUMORA_CATALOGUE");
  if (path == nullptr || *path == '\0') {
    state.SkipWithError("set LUMORA_CATALOGUE to a catalogue file");
    return;
  }
  auto text = lumora::files::ReadFile(path);
  if (!text) {
    state.SkipWithError(text.message().c_str());
    return;
  }
  lumora::Log::SetEnabled(false);
  size_t videos = 0;
  for (auto _ : state) {
    auto parsed = VideoCollection::Parse(*text);
    if (!parsed) {
      state.SkipWithError(parsed.message().c_str());
      return;
    }
    videos = 0;
    if (parsed->Rhymes) {
      for (const VideoGroup& group : *parsed->Rhymes)
        videos += group.VideosList.size();
    }
    benchmark::DoNotOptimize(videos);
  }
  state.counters["videos"] = static_cast<double>(videos);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}
BENCHMARK(BM_CatalogueParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

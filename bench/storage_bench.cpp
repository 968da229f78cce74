// Cost of writing and reading the save record, and of its parts: the durable commit of the
// new digest id (a store flush) and the atomic file write. Files go to $TMPDIR (or /tmp).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/GameConstants.h"
#include "storage/LocalSaveData.h"
#include "storage/Utilities.h"

namespace {

namespace files = lumora::files;

struct BenchDirectory {
  BenchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumora-bench-XXXXXX";
    path = mkdtemp(pattern.data()) ? pattern : std::string();
    lumora::Log::SetEnabled(false);
    (void)files::SetAppDirectories({path + "/data", path + "/config"});
    (void)lumora::PreferenceStore::OpenShared(path + "/config/preferences.db");
  }
  ~BenchDirectory() {
    lumora::PreferenceStore::CloseShared();
    (void)files::DeleteDirectory(path);
  }
  std::string path;
};

LocalSaveData RecordWith(int favourites) {
  LocalSaveData data;
  for (int i = 0; i < favourites; ++i)
    data.FavoriteVideos.AddFav("https://127.0.0.1/videos/group-" + std::to_string(i % 40) +
                               "/video-" + std::to_string(i) + ".mp4");
  return data;
}

void BM_SaveRecord(benchmark::State& state) {
  BenchDirectory dir;
  LocalSaveData data = RecordWith(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto saved = Utilities::SaveJson(data.ToJsonText(), GameConstants::SAVE_DATA_KEY,
                                     ESaveTypes::Unreadable);
    if (!saved) state.SkipWithError(saved.message().c_str());
  }
  state.SetLabel(std::to_string(data.ToJsonText().size()) + " bytes of JSON");
}
BENCHMARK(BM_SaveRecord)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadRecord(benchmark::State& state) {
  BenchDirectory dir;
  LocalSaveData data = RecordWith(static_cast<int>(state.range(0)));
  (void)Utilities::SaveJson(data.ToJsonText(), GameConstants::SAVE_DATA_KEY,
                            ESaveTypes::Unreadable);
  for (auto _ : state) {
    auto loaded = Utilities::LoadJsonData<LocalSaveData>(GameConstants::SAVE_DATA_KEY,
                                                         ESaveTypes::Unreadable);
    if (!loaded) state.SkipWithError("record did not load");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadRecord)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The parts of a save: committing a key and flushing the store to disk, and writing a
// file of the record's size through a synced temporary file and a rename.
void BM_PreferenceFlush(benchmark::State& state) {
  BenchDirectory dir;
  auto& prefs = lumora::PreferenceStore::Shared();
  int i = 0;
  for (auto _ : state) {
    (void)prefs.SetString("LumoraMD5Pending", std::to_string(i++));
    (void)prefs.Flush();
  }
}
BENCHMARK(BM_PreferenceFlush)->Unit(benchmark::kMillisecond);

void BM_AtomicFileWrite(benchmark::State& state) {
  BenchDirectory dir;
  const std::string content(static_cast<size_t>(state.range(0)), 'x');
  const std::string path = dir.path + "/data/file.lumora";
  for (auto _ : state) {
    if (!files::WriteFileAtomic(path, content)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_AtomicFileWrite)->Arg(1 << 10)->Arg(128 << 10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

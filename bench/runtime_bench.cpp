// Cost of one frame of the runtime: nodes with update hooks, waiting tasks, running tweens.
// Also reports heap allocations per frame (expected 0 in a steady frame).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/runtime/Engine.h"

namespace {
std::atomic<long long> gAllocations{0};
}

// GCC pairs the inlined malloc of this replacement with the delete below and warns of a
// mismatch; both halves are replaced together, so the pairing is right.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace lumora;

class Spinner : public Component {
 public:
  float angle = 0;

 protected:
  void OnUpdate() override { angle += static_cast<float>(GetEngine().DeltaTime()); }
};

Task WaitLong() {
  for (;;)
    co_await WaitSeconds{1e9};
}

void BM_Frame10kNodes(benchmark::State& state) {
  Engine engine;
  std::vector<Node*> nodes;
  for (int i = 0; i < 10000; ++i) {
    Node* n = Node::Create("n" + std::to_string(i));
    n->AddComponent<Spinner>();
    nodes.push_back(n);
  }
  for (int i = 0; i < 1000; ++i)
    nodes[i]->GetComponent<Spinner>()->StartTask(WaitLong());
  for (int i = 0; i < 1000; ++i) {
    TweenLocalPosition(nodes[i], {100, 0, 0}, 1.0)->SetLoops(-1, LoopType::Yoyo);
  }
  engine.RunFrames(3);  // past first-active and the tweens' start
  long long before = gAllocations.load();
  long long frames = 0;
  for (auto _ : state) {
    engine.RunFrame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      frames ? static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames) : 0;
  state.counters["tasks"] = static_cast<double>(engine.RunningTaskCount());
  state.counters["tweens"] = static_cast<double>(engine.Tweens().ActiveCount());
}
BENCHMARK(BM_Frame10kNodes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

/*
 * Joins the HTTP client, the preference store and the quit request to the engine's frame loop and
 * checks them together. A task started on the engine suspends on a request and resumes in a later
 * frame, once polling has found it finished. Quitting lets the running frame go through its render
 * phase, then ends the loop and flushes the preferences.
 */
#include "platform/services/EngineServices.h"

#include <gtest/gtest.h>

#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/system/SystemActions.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

// The coroutine outlives the call that starts it: url lives in its frame by value, while client,
// text and frame are references and must outlive the task.
Task FetchAndKeep(HttpClient& client, std::string url, std::string& text, std::uint64_t& frame) {
  auto request = client.Get(url);
  co_await request;
  text = request->Succeeded() ? request->Text() : "error: " + request->Error();
  frame = Engine::Get().FrameCount();
}

TEST(EngineServices, ATaskAwaitsARequestPolledByTheFrameLoop) {
  test::LoopbackServer server;
  ASSERT_TRUE(server.Start());
  server.SetBody("/remote.json", R"({"REMOTE_VERSION": 0.2})");
  server.SetFaults("/remote.json", test::RouteFaults{.latencySeconds = 0.1});
  HttpClient client;
  Engine engine(ClockKind::Virtual);
  EngineServices services(engine, client);

  std::string text;
  std::uint64_t resumedAt = 0;
  TaskHandle task =
      engine.StartTask(FetchAndKeep(client, server.Url("/remote.json"), text, resumedAt));
  EXPECT_TRUE(task.IsRunning());
  // The virtual clock keeps pace with the transfer, so 5 s of frames are plenty.
  for (int i = 0; i < 300 && task.IsRunning(); ++i)
    engine.RunFrame();
  EXPECT_FALSE(task.IsRunning());
  EXPECT_EQ(text, R"({"REMOTE_VERSION": 0.2})");
  EXPECT_GT(resumedAt, 1u) << "the latency must have made the task wait some frames";
  EXPECT_EQ(client.RunningCount(), 0);
  services.Detach();
}

TEST(EngineServices, QuitStopsTheLoopAtTheEndOfTheFrameWithExitZero) {
  test::TempDir dir;
  const std::string prefs = dir.File("preferences.db");
  ASSERT_TRUE(PreferenceStore::OpenShared(prefs));
  ASSERT_TRUE(PreferenceStore::Shared().SetInt("SessionCount", 1));
  // SQLite's write-ahead log must hold data here, or the check for an empty log after quitting
  // would prove nothing.
  ASSERT_GT(files::FileSize(prefs + "-wal").value_or(0), 0u);
  HttpClient client;
  Engine engine(ClockKind::Virtual);
  EngineServices services(engine, client);
  std::uint64_t quitFrame = 0, lastRendered = 0;
  engine.InputPhase().Add([&] {
    if (engine.FrameCount() == 5) {
      quitFrame = engine.FrameCount();
      system::Quit();
    }
  });
  engine.RenderPhase().Add([&] { lastRendered = engine.FrameCount(); });
  EXPECT_EQ(engine.Run(60.0), 0);
  EXPECT_EQ(quitFrame, 5u);
  EXPECT_EQ(lastRendered, quitFrame) << "the quitting frame still renders, and no frame after it";
  EXPECT_TRUE(system::QuitRequested());
  // The quit request is kept outside the engine, so leaving it set would carry over into later
  // tests of this process.
  system::ResetQuitRequest();
  EXPECT_EQ(files::FileSize(prefs + "-wal").value_or(0), 0u) << "preferences flushed at quit";
  PreferenceStore::CloseShared();
}

}  // namespace
}  // namespace lumora

// The player on the real libmpv, with clips made by ffmpeg and a loopback HTTP server.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/IoActivity.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/media/MediaPlayer.h"

namespace lumora {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The folder has to be an absolute path, since the player refuses a relative one as InvalidSource
// (the RelativePath case below). MediaServer mounts the same folder under /media, so one fixture
// name serves as a file path and as the tail of a URL.
std::string Fixture(const std::string& name) {
  return std::string(LUMORA_MEDIA_FIXTURES) + "/" + name;
}

// One frame at 30 fps, about 0.033 s, used as the tolerance for positions: a seek to 4.5 may read
// back as anything from 4.467 to 4.533.
constexpr double kFrame = 1.0 / 30;

struct SeenEvent {
  MediaEvent event;
  double t;  // seconds since the harness was made
};

// Drives a player without a frame loop: waits for libmpv, then polls, like a frame would.
class Harness {
 public:
  // The start time is taken before the handler is installed, because the handler stamps events
  // through Elapsed(). The handler captures `this`, so a harness has to stay at the address it was
  // made at; the tests keep it as a local.
  explicit Harness(MediaPlayerOptions options = Quick()) {
    auto created = MediaPlayer::Create(options);
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.message());
    if (created.ok()) player_ = std::move(created.value());
    start_ = Clock::now();
    player_->SetEventHandler([this](const MediaEvent& event) {
      events_.push_back({event, Elapsed()});
    });
  }

  // The two-second network timeout lets sources that hang fail well inside the 15 seconds the
  // error tests allow.
  static MediaPlayerOptions Quick() {
    MediaPlayerOptions options;
    options.networkTimeoutSeconds = 2;
    return options;
  }

  MediaPlayer& operator*() { return *player_; }
  MediaPlayer* operator->() { return player_.get(); }
  // Refers to the live list, which later polls append to. An element's address or reference may
  // dangle after the next poll, so hold one only while nothing polls.
  const std::vector<SeenEvent>& Events() const { return events_; }
  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  // Polls until `done` holds or `seconds` pass; returns whether it held.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    // Polling before the first check lets news that is already waiting satisfy `done` without a
    // wait.
    player_->Poll();
    while (!done()) {
      // The deadline is looked at after `done` has failed, so a condition met by the last poll
      // counts even when the time is up.
      if (Clock::now() >= deadline) return false;
      player_->WaitForActivity(0.02);
      player_->Poll();
    }
    return true;
  }
  void RunFor(double seconds) {
    // The condition can't hold, so this runs out the full time while still polling. A plain sleep
    // would leave the events undelivered, and checks that nothing more arrives would prove
    // nothing.
    RunUntil([] { return false; }, seconds);
  }
  // Searches everything since the harness was made, not just the current source. After a second
  // Open, an event of the first source still answers true.
  bool Saw(MediaEventType type) const {
    return std::any_of(events_.begin(), events_.end(),
                       [&](const SeenEvent& seen) { return seen.event.type == type; });
  }
  bool RunUntilEvent(MediaEventType type, double seconds) {
    return RunUntil([&] { return Saw(type); }, seconds);
  }
  // An Error counts as an end too, so a broken playback returns at once instead of using up the
  // timeout. True therefore doesn't mean success: callers still check which event came. As it
  // rests on Saw, it suits the first playback of a harness, not a later one.
  bool RunUntilEnded(double seconds) {
    return RunUntil(
        [&] { return Saw(MediaEventType::FinishedPlaying) || Saw(MediaEventType::Error); },
        seconds);
  }
  // Waits for a seek to land and for the position to be read back.
  bool RunUntilSettled(double seconds) {
    // Returns true after a single poll when no seek is under way.
    return RunUntil([&] { return !player_->IsSeeking(); }, seconds);
  }
  // Keeps the order of arrival, so comparing the whole list also catches repeated, extra and
  // misplaced events.
  std::vector<MediaEventType> Types() const {
    std::vector<MediaEventType> types;
    for (const auto& seen : events_)
      types.push_back(seen.event.type);
    return types;
  }

 private:
  std::unique_ptr<MediaPlayer> player_;
  std::vector<SeenEvent> events_;
  Clock::time_point start_;
};

// Serves the fixtures on 127.0.0.1: /media/<name> with Range support, /drop/<name> which
// sends the first half of a file and then closes the connection, whatever range is asked.
// stop() is a no-op until the listening thread has started its loop, so a server stopped
// straight after its start would never return from listen and the join would hang.
void WaitUntilListening(const httplib::Server& server) {
  // Checks about once a millisecond and returns after ten seconds at the latest, whether or not
  // the server is running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs the server on a thread of its own from construction to destruction. Routes are registered
// before the port is bound and the loop starts, so no request meets a half-made server, and the
// system picks the port, so servers can run side by side.
class MediaServer {
 public:
  MediaServer() {
    server_.set_mount_point("/media", LUMORA_MEDIA_FIXTURES);
    server_.Get(R"(/drop/([\w.]+))", [](const httplib::Request& req, httplib::Response& res) {
      // The content provider runs after this handler has returned, so the bytes need an owner that
      // lives as long as the provider. The shared pointer it captures is that owner, and copying
      // the provider doesn't copy the file.
      auto data = std::make_shared<std::string>(ReadFile(Fixture(req.matches[1])));
      // ReadFile gives an empty string for a file it can't open, so empty stands for missing here.
      if (data->empty()) {
        res.status = 404;
        return;
      }
      const size_t half = data->size() / 2;
      res.set_header("Accept-Ranges", "bytes");
      // The full size is announced although half of it is sent, which is how the client can tell
      // that the body broke off.
      res.set_content_provider(data->size(), "video/mp4",
                               [data, half](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // A range that begins in the second half gets no body at all, so
                                 // asking again from where the data stopped doesn't help the
                                 // client.
                                 if (offset >= half) return false;
                                 // Cuts the write at the halfway mark: with 1000 bytes, half is
                                 // 500, and a request for 400 bytes from offset 300 sends 200.
                                 sink.write(data->data() + offset, std::min(length, half - offset));
                                 return false;  // drops the connection
                               });
    });
    // Sends the first half, then nothing more while keeping the connection open.
    server_.Get(R"(/stall/([\w.]+))", [this](const httplib::Request& req, httplib::Response& res) {
      auto data = std::make_shared<std::string>(ReadFile(Fixture(req.matches[1])));
      const size_t half = data->size() / 2;
      res.set_header("Accept-Ranges", "bytes");
      res.set_content_provider(
          data->size(), "video/mp4",
          [this, data, half](size_t offset, size_t length, httplib::DataSink& sink) {
            // Returning true keeps the response going, so the library calls again with the offset
            // moved on by what was written. Once that offset reaches half, the call falls through
            // to the wait below.
            if (offset < half) {
              sink.write(data->data() + offset, std::min(length, half - offset));
              return true;
            }
            // Waits up to 300 x 50 ms = 15 s, far beyond the player's two-second timeout, so the
            // client is the one to give up. Sleeping in short slices lets the destructor end the
            // wait within about 50 ms.
            for (int i = 0; i < 300 && !stopping_; ++i) {
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
          });
    });
    // Binding here rather than on the thread makes port_ known before the constructor returns, and
    // so before Url() can be called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    WaitUntilListening(server_);
  }
  ~MediaServer() {
    // Has to come before the join: the listening loop returns once its workers are done, and a
    // worker inside /stall leaves its wait early on seeing this flag.
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  static std::string ReadFile(const std::string& path) {
    // Binary mode keeps the bytes as they are. A file that can't be opened yields an empty string,
    // not an exception.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  httplib::Server server_;
  // Atomic because the destructor writes it on the test's thread while a server worker reads it.
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  std::thread thread_;
};

// A loopback socket that listens but never accepts: connections succeed and then hear
// nothing, like a server that hangs.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    // The port in `addr` is still 0, which asks the system for a free one, and getsockname then
    // reads back which it was. The backlog of 8 lets the kernel complete connections though
    // nothing accepts them. If a step fails, port_ stays 0.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) == 0 && listen(fd_, 8) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) == 0) {
      port_ = ntohs(addr.sin_port);
    }
  }
  ~SilentServer() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port with nothing listening on it.
int ClosedPort() {
  httplib::Server probe;
  int port = probe.bind_to_any_port("127.0.0.1");
  return port;  // the socket closes with `probe`
}

TEST(MediaPlayerEvents, LocalClipRaisesStartedFirstFrameThenFinishedAtItsEnd) {
  Harness player;
  const double opened = player.Elapsed();
  player->Open(Fixture("clip_2s.mp4"));
  // Checked before any poll: Open itself has to mark the I/O as busy, or a virtual clock could run
  // ahead while the source is still loading.
  EXPECT_TRUE(IoActivity::Busy());

  ASSERT_TRUE(player.RunUntilEnded(10));
  // Has to be an ASSERT, since the checks below index events 0 to 2 by this order.
  ASSERT_EQ(player.Types(), (std::vector{MediaEventType::Started, MediaEventType::FirstFrameReady,
                                         MediaEventType::FinishedPlaying}));
  const auto& events = player.Events();
  // Bounds loose enough for a loaded machine under sanitizers: the first frame comes
  // early, and playback runs at the clip's own pace, never faster.
  EXPECT_LT(events[1].t - opened, 3.0) << "first frame took too long";
  // A first-frame event that is delivered late shortens this gap, so the bound leaves 0.3 s below
  // the clip's two seconds.
  EXPECT_GT(events[2].t - events[1].t, 1.7);
  EXPECT_LT(events[2].t - opened, 8.0);
  EXPECT_NEAR(player->Duration(), 2.0, 0.05);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FALSE(IoActivity::Busy()) << "a finished playback still holds back the clock";
}

// Reads the kernel's count for the whole process, from a line such as "Threads:", a tab and "12".
// substr(8) drops the label and stoi skips the tab. Returns -1 if the file or the line is absent.
int ProcessThreads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

TEST(MediaPlayerStart, LibmpvStartsWithTheFirstSourceNotWithThePlayer) {
  MediaPlayerOptions options = Harness::Quick();
  options.video = VideoOutput::Frames;
  // The count covers every thread in the process, so it is taken right before the player is made,
  // with nothing in between that starts or ends threads.
  const int before = ProcessThreads();
  Harness player(options);
  // Sound settings made before the first source must be accepted without starting libmpv, and so
  // must the Surface() and Poll() calls below.
  player->SetMuted(true);
  player->SetVolume(0.5);
  EXPECT_EQ(ProcessThreads(), before) << "a player that has not played started threads";
  EXPECT_NE(player->Surface(), nullptr);
  player->Poll();
  EXPECT_TRUE(player.Events().empty());

  player->Open(Fixture("clip_2s.mp4"));
  // No poll has happened since Open, so the threads must have been started by Open itself.
  EXPECT_GT(ProcessThreads(), before);
  ASSERT_TRUE(player.RunUntil([&] { return player.Saw(MediaEventType::FirstFrameReady); }, 10));
  EXPECT_GT(player->Frame().serial, 0u);
}

// Looks through the process's memory map for a mapped file whose name starts with libmpv.so,
// whatever version suffix follows.
bool LibmpvMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("/libmpv.so") != std::string::npos) return true;
  }
  return false;
}

TEST(MediaPlayerStart, LibmpvIsLoadedOnlyWhenTheFirstSourceOpens) {
  Harness player;
  // This looks at the whole process, not at this player, so it needs a process where libmpv isn't
  // mapped at this point. An earlier test that leaves the library loaded would make it fail.
  EXPECT_FALSE(LibmpvMapped()) << "libmpv is mapped before anything played";
  player->Open(Fixture("clip_2s.mp4"));
  EXPECT_TRUE(LibmpvMapped());
  ASSERT_TRUE(player.RunUntil([&] { return player.Saw(MediaEventType::FirstFrameReady); }, 10));
}

TEST(MediaPlayerStart, AMissingLibmpvIsAnErrorEventEveryTimeNotACrash) {
  MediaPlayerOptions options = Harness::Quick();
  options.video = VideoOutput::Frames;
  options.mpvLibrary = "libmpv-absent-for-this-test.so.2";
  Harness player(options);
  // The second attempt shows that a failed load is reported again on the next Open rather than
  // swallowed.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    player->Open(Fixture("clip_2s.mp4"));
    // Events pile up over both attempts, so attempt 0 waits for one event and attempt 1 for two.
    const size_t seen = static_cast<size_t>(attempt) + 1;
    ASSERT_TRUE(player.RunUntil([&] { return player.Events().size() >= seen; }, 5));
    const MediaEvent& error = player.Events().back().event;
    EXPECT_EQ(error.type, MediaEventType::Error);
    EXPECT_EQ(error.code, MediaErrorCode::PlaybackFailed);
    EXPECT_NE(error.message.find("libmpv-absent-for-this-test.so.2"), std::string::npos)
        << error.message;
    EXPECT_FALSE(player.Saw(MediaEventType::Started));
    EXPECT_FALSE(player->IsPlaying());
  }
  // Exactly one event for each Open: a failed load must not be reported twice.
  EXPECT_EQ(player.Events().size(), 2u);
}

TEST(MediaPlayerEvents, AFrameLoopHeldUpPastTheEndStillHearsTheClipFinish) {
  // A long frame (a slow device, a screenshot) while the clip plays out: the positions it
  // missed are not taken for a clip that stopped early.
  Harness player;
  player->Open(Fixture("clip_2s.mp4"));
  ASSERT_TRUE(player.RunUntilEvent(MediaEventType::FirstFrameReady, 10));
  // A real sleep instead of RunFor, so nothing is polled. Three seconds outlast the two-second
  // clip, and the next poll meets the end with all the positions in between missed.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(player.RunUntilEnded(10));
  EXPECT_TRUE(player.Saw(MediaEventType::FinishedPlaying));
  EXPECT_FALSE(player.Saw(MediaEventType::Error)) << player.Events().back().event.message;
}

TEST(MediaPlayerEvents, FramesRenderIntoTheBufferWithRisingSerial) {
  MediaPlayerOptions options = Harness::Quick();
  options.video = VideoOutput::Frames;
  Harness player(options);
  player->Open(Fixture("clip_2s.mp4"));
  ASSERT_TRUE(player.RunUntilEvent(MediaEventType::FirstFrameReady, 5));
  // Held by reference, not copied: the waits below see new sizes and serials through it as polling
  // goes on, and so does the check after Close.
  const VideoFrame& frame = player->Frame();
  EXPECT_GT(frame.serial, 0u);

  // With no box to fit, frames take the video's own size (up to 1280x720) once libmpv has
  // told it.
  ASSERT_TRUE(player.RunUntil([&] { return frame.width == 640; }, 3));
  EXPECT_EQ(frame.height, 360);
  // Rows may be padded, so the stride is at least 640 * 4 = 2560 bytes and the buffer at least
  // 2560 * 360 = 921600. Code that walks the rows has to step by the stride, not by the width.
  EXPECT_GE(frame.stride, 640 * 4);
  ASSERT_GE(frame.pixels.size(), static_cast<size_t>(frame.stride) * 360);
  const uint64_t first = frame.serial;
  EXPECT_GT(first, 0u);
  // The test pattern is colourful: the first row holds more than one colour.
  const uint8_t* row = frame.pixels.data();
  bool varied = false;
  for (int x = 1; x < 640 && !varied; ++x) {
    // Compares three bytes of the four in each pixel, because the fourth carries no colour. The
    // loop ends at the first pixel that differs from pixel 0.
    varied = std::memcmp(row, row + x * 4, 3) != 0;
  }
  EXPECT_TRUE(varied) << "the frame is a flat colour";

  // New frames keep coming at the clip's rate (15 in half a second).
  EXPECT_TRUE(player.RunUntil([&] { return frame.serial > first + 5; }, 3));

  // Nothing of a closed source stays on show.
  player->Close();
  // Close has to clear the frame at once, before any poll. The short run after it shows that a
  // frame still on its way doesn't bring the old picture back.
  EXPECT_EQ(frame.serial, 0u);
  player.RunFor(0.1);
  EXPECT_EQ(frame.serial, 0u);
}

TEST(MediaPlayerEvents, AFileUrlPlaysThePathItNames) {
  Harness player;
  player->Open("file://" + Fixture("clip_2s.mp4"));
  // The source is reported as the plain path, without the scheme.
  EXPECT_EQ(player->Source(), Fixture("clip_2s.mp4"));
  ASSERT_TRUE(player.RunUntilEnded(10));
  EXPECT_EQ(player.Types(), (std::vector{MediaEventType::Started, MediaEventType::FirstFrameReady,
                                         MediaEventType::FinishedPlaying}));
}

TEST(MediaPlayerEvents, FramesAreRenderedToFitTheSurfaceBox) {
  MediaPlayerOptions options = Harness::Quick();
  options.video = VideoOutput::Frames;
  Harness player(options);
  std::shared_ptr<VideoSurface> surface = player->Surface();
  ASSERT_TRUE(surface);
  // A square box: the 16:9 clip fills its width.
  surface->SetBox(320, 320);
  player->Open(Fixture("clip_6s.mp4"));
  ASSERT_TRUE(player.RunUntilEvent(MediaEventType::FirstFrameReady, 5));
  // The first frame may fill the box, when it comes before libmpv has told the size.
  EXPECT_EQ(surface->frame.width, 320);
  // Fitted to the width: 320 * 9 / 16 = 180.
  ASSERT_TRUE(player.RunUntil([&] { return surface->frame.height == 180; }, 3));
  EXPECT_EQ(surface->frame.width, 320);

  // A new box takes effect from the next frame on, and the buffers settle at it.
  surface->SetBox(1280, 100);
  ASSERT_TRUE(player.RunUntil([&] { return surface->frame.height == 100; }, 3));
  // Here the height is the limit: 100 * 16 / 9 = 177.8, rounded to 178.
  EXPECT_EQ(surface->frame.width, 178);
  const uint64_t serial = surface->frame.serial;
  const uint8_t* pixels = nullptr;
  std::vector<const uint8_t*> buffers;
  // Collects the distinct pixel addresses over the next 20 or so serials. Polls before the first
  // new frame are skipped, and an address already in the list isn't added again, so the list's
  // size is the number of buffers in rotation.
  ASSERT_TRUE(player.RunUntil(
      [&] {
        if (surface->frame.serial == serial) return false;
        pixels = surface->frame.pixels.data();
        if (std::find(buffers.begin(), buffers.end(), pixels) == buffers.end()) {
          buffers.push_back(pixels);
        }
        return surface->frame.serial > serial + 20;
      },
      4));
  EXPECT_LE(buffers.size(), 3u) << "frames are allocated anew instead of reused";
}

TEST(MediaPlayerEvents, WithoutABoxALargeVideoIsRenderedNoLargerThanTheFallbackBox) {
  MediaPlayerOptions options = Harness::Quick();
  options.video = VideoOutput::Frames;
  options.maxVideoWidth = 0;  // no limit: the 4096x2160 clip plays
  Harness player(options);
  player->Open(Fixture("oversize_4096x2160.mp4"));
  ASSERT_TRUE(player.RunUntilEvent(MediaEventType::FirstFrameReady, 10));
  const VideoFrame& frame = player->Frame();
  // The first frame may fill the fallback box; the next ones fit the video into it.
  EXPECT_TRUE(player.RunUntil([&] { return frame.height == 675; }, 3)) << frame.height;
  EXPECT_EQ(frame.width, 1280);
  // Bounded by the box's 720 rows, not the video's 675, which leaves room for a buffer sized when
  // the whole box was filled.
  EXPECT_LE(frame.pixels.size(), static_cast<size_t>(frame.stride) * 720);
}

// One limit and what it should do to one clip. A limit of 0 means none, and `plays` says whether
// the clip is expected to run to its end or be refused.
struct SizeLimitCase {
  const char* name;
  int maxWidth, maxHeight;
  const char* clip;
  bool plays;
};

// The limit on a video's frame size, against the 640x360 clip and the 4096x2160 one.
TEST(MediaPlayerSizeLimit, AVideoLargerThanAllowedFailsBeforeAnythingIsDecoded) {
  // The limit holds in either orientation: 360x640 lets the 640x360 clip through, while 639x360
  // refuses it for its longer side and 640x359 for its shorter one. The last case reads the
  // defaults from the options themselves, so it follows a change there as long as the large clip
  // stays above them.
  const SizeLimitCase cases[] = {
      {"exactly the limit", 640, 360, "clip_2s.mp4", true},
      {"either way round", 360, 640, "clip_2s.mp4", true},
      {"one pixel too wide", 639, 360, "clip_2s.mp4", false},
      {"one pixel too tall", 640, 359, "clip_2s.mp4", false},
      {"no limit", 0, 0, "oversize_4096x2160.mp4", true},
      {"the default limit", MediaPlayerOptions{}.maxVideoWidth,
       MediaPlayerOptions{}.maxVideoHeight, "oversize_4096x2160.mp4", false},
  };
  for (const SizeLimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    MediaPlayerOptions options = Harness::Quick();
    options.video = VideoOutput::Frames;
    options.maxVideoWidth = c.maxWidth;
    options.maxVideoHeight = c.maxHeight;
    Harness player(options);
    player->Open(Fixture(c.clip));
    ASSERT_TRUE(player.RunUntilEnded(10));
    if (c.plays) {
      EXPECT_TRUE(player.Saw(MediaEventType::Started));
      EXPECT_TRUE(player.Saw(MediaEventType::FinishedPlaying));
      EXPECT_FALSE(player.Saw(MediaEventType::Error)) << player.Events().back().event.message;
      continue;
    }
    // The refusal is the whole story: a lone Error, with no Started before it.
    ASSERT_EQ(player.Types(), std::vector{MediaEventType::Error});
    EXPECT_EQ(player.Events().back().event.code, MediaErrorCode::FrameTooLarge);
    EXPECT_FALSE(player->IsOpen());
    EXPECT_EQ(player->Frame().serial, 0u);
    EXPECT_FALSE(IoActivity::Busy());
    // Nothing more comes for the refused source, and the player takes the next one.
    player.RunFor(0.3);
    EXPECT_EQ(player.Events().size(), 1u);
    // The small clip can't serve as the next source under a limit that has just refused it, so
    // recovery is tested with the large clip's case alone.
    if (std::string_view(c.clip) == "clip_2s.mp4") continue;
    player->Open(Fixture("clip_2s.mp4"));
    // RunUntilEnded would return at once here, because the refusal's Error is already in the list.
    // This looks at the newest event instead, and wants more than the one the refusal left.
    const auto ended = [&] {
      const MediaEventType last = player.Events().back().event.type;
      return player.Events().size() > 1 &&
             (last == MediaEventType::FinishedPlaying || last == MediaEventType::Error);
    };
    ASSERT_TRUE(player.RunUntil(ended, 10));
    EXPECT_EQ(player.Events().back().event.type, MediaEventType::FinishedPlaying)
        << player.Events().back().event.message;
  }
}

TEST(MediaPlayerControls, ReportsLoadingPausedAndSoundStates) {
  Harness player;
  EXPECT_FALSE(player->IsBuffering());
  player->Open(Fixture("clip_2s.mp4"));
  EXPECT_TRUE(player->IsBuffering()) << "nothing is shown yet";
  ASSERT_TRUE(player.RunUntilEvent(MediaEventType::FirstFrameReady, 5));
  EXPECT_FALSE(player->IsBuffering());
  EXPECT_FALSE(player->IsPaused());
  player->Pause();
  EXPECT_TRUE(player->IsPaused());
  player->Play();
  EXPECT_FALSE(player->IsPaused());
  player->Stop();
  EXPECT_TRUE(player->IsPaused());

  player->SetMuted(true);
  player->SetVolume(0.25);
  EXPECT_TRUE(player->IsMuted());
  EXPECT_DOUBLE_EQ(player->Volume(), 0.25);
  // Volumes above the range are clamped to 1.0, not refused.
  player->SetVolume(7);
  EXPECT_DOUBLE_EQ(player->Volume(), 1.0);
  // Stop left the player paused. Closing must clear that state too, so nothing of the old source
  // shows in the flags.
  player->Close();
  EXPECT_FALSE(player->IsPaused());
  EXPECT_FALSE(player->IsBuffering());
}

TEST(MediaPlayerEvents, ASourceWithoutVideoStillRaisesEveryEvent) {
  // Both outputs must raise FirstFrameReady for a sound although there is no picture, so code
  // waiting for that event doesn't hang. The frame's serial staying 0 tells such a source from a
  // video.
  for (VideoOutput video : {VideoOutput::None, VideoOutput::Frames}) {
    SCOPED_TRACE(video == VideoOutput::None ? "decode only" : "frames");
    MediaPlayerOptions options = Harness::Quick();
    options.video = video;
    Harness player(options);
    // The fixtures' folder also holds pictures, which must not be taken for cover art.
    player->Open(Fixture("click.wav"));
    ASSERT_TRUE(player.RunUntilEnded(5));
    EXPECT_EQ(player.Types(), (std::vector{MediaEventType::Started, MediaEventType::FirstFrameReady,
                                           MediaEventType::FinishedPlaying}));
    EXPECT_EQ(player->Frame().serial, 0u) << "something was drawn for a sound";
  }
}

TEST(MediaPlayerEngine, PollsInTheInputPhaseAndTheVirtualClockKeepsPace) {
  Engine engine(ClockKind::Virtual);
  auto created = MediaPlayer::Create(Harness::Quick());
  ASSERT_TRUE(created.ok());
  std::unique_ptr<MediaPlayer> player = std::move(created.value());
  std::vector<MediaEventType> seen;
  // Negative means not finished yet, and the frame loop below uses it as its stop condition. The
  // handler replaces it with the engine's own time, not the real time.
  double finishedAt = -1;
  player->SetEventHandler([&](const MediaEvent& event) {
    EXPECT_EQ(engine.Phase(), FramePhase::Input);
    seen.push_back(event.type);
    if (event.type == MediaEventType::FinishedPlaying) finishedAt = engine.UnscaledTime();
  });
  // From here on the engine does the polling. The test makes no Poll call of its own, so each
  // event has to arrive from inside RunFrame.
  player->PollEachFrame(engine);
  player->Open(Fixture("clip_2s.mp4"));

  const auto opened = Clock::now();
  const auto deadline = opened + std::chrono::seconds(10);
  double realAtFinish = 0;
  while (finishedAt < 0 && Clock::now() < deadline) {
    engine.RunFrame();
    // Renewed after each frame, so when the loop ends it holds the real time just after the frame
    // that delivered the finish. That makes it a fair upper bound for finishedAt.
    realAtFinish = std::chrono::duration<double>(Clock::now() - opened).count();
  }
  ASSERT_EQ(seen, (std::vector{MediaEventType::Started, MediaEventType::FirstFrameReady,
                               MediaEventType::FinishedPlaying}));
  // Unheld, the virtual clock would have run far ahead of the two-second clip; held, it
  // never passes the real time, and it does not stand still either.
  EXPECT_LE(finishedAt, realAtFinish + 0.05);
  EXPECT_GT(finishedAt, 1.0);

  // With the playback over, virtual time passes instantly again.
  const auto before = Clock::now();
  // Thirty virtual seconds in under five real ones is possible only if the finished player no
  // longer holds the clock.
  engine.Advance(30);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - before).count(), 5.0);

  // A destroyed player leaves the engine running frames without it.
  player.reset();
  engine.RunFrames(3);
}

TEST(MediaPlayerControls, PauseHoldsThePositionAndPlayResumes) {
  Harness player;
  player->Open(Fixture("clip_6s.mp4"));
  ASSERT_TRUE(player.RunUntil([&] { return player->Time() > 0.3; }, 5));
  EXPECT_TRUE(player->IsPlaying());

  player->Pause();
  EXPECT_FALSE(player->IsPlaying());
  // A paused clip must release its hold, or a virtual clock would be kept to real time for as long
  // as the pause lasts.
  EXPECT_FALSE(IoActivity::Busy());
  // Gives position reports already under way time to arrive before the reference position is read.
  player.RunFor(0.1);
  const double pausedAt = player->Time();
  player.RunFor(0.4);
  EXPECT_NEAR(player->Time(), pausedAt, 0.01);
  EXPECT_FALSE(player->IsPlaying());

  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  ASSERT_TRUE(player.RunUntil([&] { return player->Time() > pausedAt + 0.2; }, 3));
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_FALSE(player.Saw(MediaEventType::FinishedPlaying));
}

TEST(MediaPlayerControls, StopPausesAtTheFirstFrameWithoutFinishing) {
  Harness player;
  player->Open(Fixture("clip_6s.mp4"));
  ASSERT_TRUE(player.RunUntil([&] { return player->Time() > 0.5; }, 5));

  player->Stop();
  EXPECT_FALSE(player->IsPlaying());
  // Stop changes the playing state at once, but the jump back to the start lands later. The extra
  // run after it shows that the player also stays there, paused.
  ASSERT_TRUE(player.RunUntilSettled(3));
  player.RunFor(0.3);
  EXPECT_NEAR(player->Time(), 0.0, kFrame);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FALSE(player.Saw(MediaEventType::FinishedPlaying));
  EXPECT_FALSE(player.Saw(MediaEventType::Error));
}

// The seek is a function, not a number, because a target such as half of the duration can be
// worked out only once the clip is open.
struct SeekCase {
  const char* name;
  std::function<void(MediaPlayer&)> seek;
  double expected;
};

TEST(MediaPlayerControls, SeeksLandWithinAFrame) {
  // The half-way target is 6.0 * 0.5 = 3.0, and frame 90 at 30 fps is 90 / 30 = 3.0. The cases
  // share one player, so each starts where the one before it landed, and the jumps go both forward
  // and back.
  const SeekCase cases[] = {
      {"half of the duration", [](MediaPlayer& p) { p.Seek(p.Duration() * 0.5); }, 3.0},
      {"seconds", [](MediaPlayer& p) { p.Seek(4.5); }, 4.5},
      {"frame 90 at 30 fps", [](MediaPlayer& p) { p.SeekToFrame(90); }, 3.0},
      {"frame 0", [](MediaPlayer& p) { p.SeekToFrame(0); }, 0.0},
  };
  Harness player;
  player->Open(Fixture("clip_6s.mp4"));
  ASSERT_TRUE(player.RunUntilEvent(MediaEventType::FirstFrameReady, 5));
  // Half of the duration is used as a target below. An error of up to 0.05 s here moves it by at
  // most 0.025 s, still inside the one-frame tolerance.
  ASSERT_NEAR(player->Duration(), 6.0, 0.05);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player->Pause();
    player.RunUntilSettled(1);
    c.seek(*player);
    ASSERT_TRUE(player.RunUntilSettled(5));
    EXPECT_NEAR(player->Time(), c.expected, kFrame);
    // The position stays put while paused.
    player.RunFor(0.1);
    EXPECT_NEAR(player->Time(), c.expected, kFrame);
  }
}

TEST(MediaPlayerControls, ReplacingAndClosingSilenceTheOldSource) {
  Harness player;
  player->Open(Fixture("clip_6s.mp4"));
  // Opened before any poll, so the first source is replaced while it loads. One set of events and
  // a duration of 2.0 show that just the second one was heard.
  player->Open(Fixture("clip_2s.mp4"));
  ASSERT_TRUE(player.RunUntilEnded(10));
  EXPECT_EQ(player.Types(), (std::vector{MediaEventType::Started, MediaEventType::FirstFrameReady,
                                         MediaEventType::FinishedPlaying}));
  EXPECT_NEAR(player->Duration(), 2.0, 0.05);

  // Play after the end starts again from the first frame.
  player->Play();
  // The upper bound matters: the old position near 2.0, left from the finished run, would pass a
  // check for more than 0.2 alone.
  ASSERT_TRUE(player.RunUntil([&] { return player->Time() > 0.2 && player->Time() < 1.5; }, 3));
  EXPECT_TRUE(player->IsPlaying());

  const size_t before = player.Events().size();
  player->Close();
  EXPECT_FALSE(player->IsOpen());
  EXPECT_FALSE(player->IsPlaying());
  // Longer than the whole two-second clip, so a playback that secretly went on would reach its end
  // and raise its event within this time.
  player.RunFor(2.2);
  EXPECT_EQ(player.Events().size(), before) << "a closed source raised an event";
  EXPECT_FALSE(IoActivity::Busy());
}

TEST(MediaPlayerHttp, StreamsAndSeeksOverRangeRequests) {
  // Declared before the player, so it is destroyed after it: the client is gone by the time the
  // server stops and joins its thread.
  MediaServer server;
  Harness player;
  player->Open(server.Url("/media/clip_6s.mp4"));
  ASSERT_TRUE(player.RunUntilEvent(MediaEventType::FirstFrameReady, 5));
  EXPECT_TRUE(player->IsPlaying());

  player->Seek(4.5);
  ASSERT_TRUE(player.RunUntilSettled(5));
  EXPECT_NEAR(player->Time(), 4.5, 0.2);  // still playing, so it moves on a little
  ASSERT_TRUE(player.RunUntilEnded(8));
  EXPECT_EQ(player.Types(), (std::vector{MediaEventType::Started, MediaEventType::FirstFrameReady,
                                         MediaEventType::FinishedPlaying}));
}

TEST(MediaPlayerHttps, PlaysOnlyFromServersWithATrustedCertificate) {
  httplib::SSLServer server(Fixture("loopback.crt").c_str(), Fixture("loopback.key").c_str());
  ASSERT_TRUE(server.is_valid());
  server.set_mount_point("/media", LUMORA_MEDIA_FIXTURES);
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  WaitUntilListening(server);
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/media/clip_2s.mp4";

  {
    Harness untrusted;
    untrusted->Open(url);
    EXPECT_TRUE(untrusted.RunUntilEnded(15));
    EXPECT_FALSE(untrusted.Saw(MediaEventType::FirstFrameReady))
        << "a self-signed server was trusted";
    ASSERT_FALSE(untrusted.Events().empty());
    // A rejected certificate is reported with the same code as a server that can't be reached.
    EXPECT_EQ(untrusted.Events().back().event.code, MediaErrorCode::LoadingFailed);
  }
  {
    MediaPlayerOptions options = Harness::Quick();
    // The server's certificate is self-signed, so naming that same file as the authority is enough
    // to make the check pass.
    options.tlsCaFile = Fixture("loopback.crt");
    Harness trusting(options);
    trusting->Open(url);
    EXPECT_TRUE(trusting.RunUntilEvent(MediaEventType::FirstFrameReady, 5));
    EXPECT_FALSE(trusting.Saw(MediaEventType::Error));
  }
  // The thread uses `server` by reference, so it has to be stopped and joined before the server
  // goes out of scope.
  server.stop();
  thread.join();
}

// The source is a function of the server because the cases are built when the suite is registered,
// while the server and its port exist only inside each running test.
struct FailureCase {
  const char* name;
  std::function<std::string(const MediaServer&)> source;
  MediaErrorCode code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it, a failure would print the raw bytes of the parameter.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class MediaPlayerErrors : public testing::TestWithParam<FailureCase> {};

TEST_P(MediaPlayerErrors, RaiseErrorWithinFifteenSecondsAndNeverFinish) {
  const FailureCase& c = GetParam();
  MediaServer server;
  Harness player;
  player->Open(c.source(server));
  // A finish would also end this wait, hence the separate check for FinishedPlaying below.
  ASSERT_TRUE(player.RunUntilEnded(15)) << "no error within 15 s";
  EXPECT_FALSE(player.Saw(MediaEventType::FinishedPlaying));
  const SeenEvent& last = player.Events().back();
  ASSERT_EQ(last.event.type, MediaEventType::Error);
  EXPECT_EQ(last.event.code, c.code) << last.event.message;
  EXPECT_FALSE(last.event.message.empty());
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FALSE(IoActivity::Busy());
}

// The codes follow how far a source got: InvalidSource for one refused by its form, LoadingFailed
// for a server that never delivers the clip, EndedEarly for data that breaks off midway. The names
// become part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    BadSources, MediaPlayerErrors,
    testing::Values(
        FailureCase{"MissingFile", [](const MediaServer&) { return Fixture("no_such_clip.mp4"); },
                    MediaErrorCode::NotFound},
        FailureCase{"RelativePath", [](const MediaServer&) { return std::string("clip_2s.mp4"); },
                    MediaErrorCode::InvalidSource},
        FailureCase{"OtherScheme",
                    [](const MediaServer&) { return "ftp://127.0.0.1/clip_2s.mp4"; },
                    MediaErrorCode::InvalidSource},
        FailureCase{"CorruptFile", [](const MediaServer&) { return Fixture("corrupt.mp4"); },
                    MediaErrorCode::UnknownFormat},
        FailureCase{"TruncatedFile", [](const MediaServer&) { return Fixture("truncated_6s.mp4"); },
                    MediaErrorCode::EndedEarly},
        FailureCase{"Http404",
                    [](const MediaServer& s) { return s.Url("/media/no_such_clip.mp4"); },
                    MediaErrorCode::LoadingFailed},
        FailureCase{"RefusedConnection",
                    [](const MediaServer&) {
                      return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/clip.mp4";
                    },
                    MediaErrorCode::LoadingFailed},
        FailureCase{"ServerNeverAnswers",
                    [](const MediaServer&) {
                      // Static, so the socket outlives this call. A local one would be closed
                      // before the player connected, and the case would test a refused connection
                      // instead of a silent one.
                      static SilentServer silent;
                      return "http://127.0.0.1:" + std::to_string(silent.Port()) + "/clip.mp4";
                    },
                    MediaErrorCode::LoadingFailed},
        FailureCase{"StreamStallsMidway",
                    [](const MediaServer& s) { return s.Url("/stall/clip_6s.mp4"); },
                    MediaErrorCode::EndedEarly},
        FailureCase{"ConnectionDroppedMidStream",
                    [](const MediaServer& s) { return s.Url("/drop/clip_6s.mp4"); },
                    MediaErrorCode::EndedEarly}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lumora

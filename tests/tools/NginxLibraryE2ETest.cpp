// A library published with `lumora-library --publish` on a real nginx, started here on
// loopback with the shipped site configuration (its listen address, root, socket and log
// path set for the test, as an operator sets them): the app's catalogue, pictures, remote
// settings, a push message and analytics, and a download resumed after nginx dropped it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TreeDump.h"
#include "ui/NodePaths.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Each test works on a fresh directory tree that its fixture builds: clips are generated,
// published into a library, and served by an nginx child process under a rewritten configuration.
// The tests then start a Lumora program as a second child and follow its progress from outside,
// through files that grow while it runs: the access log or a partial download. Once that child has
// been reaped they judge the run by its exit status, its output files and nginx's logs. The
// helpers before the fixture do the process, port and log work that both tests share.
constexpr const char* kNginx = "/usr/sbin/nginx";

// A file that is missing or can't be opened reads as an empty string, so callers may poll a log
// before it exists and may add any log to a failure message.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binds with port 0, which makes the kernel pick an unused loopback port, then asks for the number
// with getsockname. The socket is closed before returning because nginx has to bind the same port
// itself.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// Changes only the first occurrence, so text that appears twice needs two calls. It returns
// nothing because gtest's ASSERT macros can only be used in functions that return void.
void Replace(std::string& text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << "the shipped config has no " << what;
  text.replace(at, what.size(), with);
}

// Runs a program without waiting for it and returns its pid, which the caller must reap with
// waitpid. Standard output and error both go to the end of the log. args[0] must be the full path,
// since execv does not search PATH.
pid_t Start(std::vector<std::string> args, const std::string& log) {
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    // execv wants writable char pointers; these point into the child's own copy of args, which
    // stays alive until the program is replaced.
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit leaves without running the exit handlers or flushing the
    // stdio buffers copied from the test process.
    _exit(127);
  }
  return child;
}

// nginx's worker processes: the children of its master.
std::vector<pid_t> Workers(pid_t master) {
  std::vector<pid_t> workers;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only the all-digit names in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The line reads like "812 (nginx) S 811 ...": pid, name, state, parent. The name may itself
    // hold spaces or brackets, so the fields are counted from the last ')'. Skipping two
    // characters leaves "S 811 ...", which gives parent 811. A process that ended meanwhile yields
    // an empty line and is passed over.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == master) workers.push_back(std::stoi(name));
  }
  return workers;
}

// Whether the access log has a GET of `path` (with any query) answered with `status`.
bool Served(const std::string& access, const std::string& path, int status) {
  // Puts a backslash before dots and question marks so that they match literally: "/online.txt"
  // becomes "/online\.txt". Other regex characters in a path would keep their special meaning.
  const std::string escaped = std::regex_replace(path, std::regex("[.?]"), "\\$&");
  // For "/config" and 200 this matches `"GET /config HTTP/1.1" 200 ` as well as `"GET /config?x=1
  // HTTP/1.1" 200 `, but not "/config/other", because only a query may stand between the path and
  // the protocol.
  return std::regex_search(access, std::regex("\"GET " + escaped + "(\\?[^ ]*)? HTTP/1\\.1\" " +
                                              std::to_string(status) + " "));
}

// Polls about every 20 ms and returns as soon as the condition holds.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last look, so a condition that came true during the final sleep still counts.
  return done();
}

// Gives each test its own library, port and nginx process. The steps in SetUp depend on each
// other: publishing needs the clips, the configuration needs the library's path and a port, and
// base_ is set only once nginx has a worker.
class NginxLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kNginx)) GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
    // nginx's workers may run as another user than the test.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const fs::path source = root_ / "source";
    fs::create_directories(source / "Songs");
    fs::create_directories(source / "Stories");
    // One video large enough to be cut off midway under the rate limit below.
    const std::vector<std::pair<std::string, std::string>> clips = {
        {"Songs/big one.mp4", "testsrc2=s=640x480:r=25"},
        {"Songs/small.mp4", "mandelbrot=s=320x240:r=25"},
        {"Stories/story.mp4", "rgbtestsrc=s=320x240:r=25"}};
    for (const auto& [name, pattern] : clips) {
      // Both inputs are endless generators, so -t sets the length: 8 seconds for the name
      // containing "big", 3 for the others. The clip's name is also its path below the source
      // directory, so it decides the folder.
      auto made = test::RunProcess({"/usr/bin/ffmpeg",
                                    "-nostdin",
                                    "-loglevel",
                                    "error",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    pattern,
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine",
                                    "-t",
                                    name.find("big") != std::string::npos ? "8" : "3",
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "ultrafast",
                                    "-crf",
                                    "16",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-c:a",
                                    "aac",
                                    "-movflags",
                                    "+faststart",
                                    (source / name).string()},
                                   120);
      ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    auto published = test::RunProcess({std::string(LUMORA_BUILD_DIR) + "/tools/lumora-library",
                                       "--publish", source.string(), library_.string()},
                                      120);
    ASSERT_EQ(published.exitCode, 0) << published.err;

    std::string site = Read(fs::path(LUMORA_SOURCE_DIR) / "packaging/nginx/lumora.conf");
    port_ = FreePort();
    Replace(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(port_) + ";");
    Replace(site, "root /srv/lumora;", "root " + library_.string() + ";");
    Replace(site, "/var/log/nginx/lumora-analytics.jsonl", (root_ / "analytics.jsonl").string());
    // The socket path is replaced twice, once per occurrence. The new path does not contain the
    // old one, so the second pass finds the next occurrence.
    for (int i = 0; i < 2; ++i)
      Replace(site, "/run/lumora-analytics.sock", (root_ / "analytics.sock").string());
    // The temporary stream closes at the end of the statement, so the file is complete before
    // nginx reads it.
    std::ofstream(root_ / "site.conf") << site;
    const std::string r = root_.string();
    // The pid file, logs and temporary directories are all placed under the test's root, so nginx
    // does not use the system-wide ones, which an ordinary user may be unable to write.
    std::ofstream(root_ / "nginx.conf")
        << "worker_processes 1;\npid " << r << "/nginx.pid;\nerror_log " << r << "/error.log;\n"
        << "events {}\nhttp {\n  include /etc/nginx/mime.types;\n  access_log " << r
        << "/access.log;\n"
        // Slow enough that a download can be cut midway.
        << "  limit_rate 400k;\n"
        << "  client_body_temp_path " << r << "/body;\n  proxy_temp_path " << r << "/proxy;\n"
        << "  fastcgi_temp_path " << r << "/f;\n  uwsgi_temp_path " << r << "/u;\n"
        << "  scgi_temp_path " << r << "/s;\n  include " << r << "/site.conf;\n}\n";
    // Checks the configuration first, so a mistake in it shows up as nginx's own message instead
    // of a timeout below.
    auto parsed =
        test::RunProcess({kNginx, "-t", "-q", "-c", r + "/nginx.conf", "-e", r + "/error.log"});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err << Read(root_ / "error.log");
    // With "daemon off" the master stays the process that was forked, so nginx_ is its pid.
    // Otherwise it would detach, and neither Workers nor TearDown could find it.
    nginx_ = Start({kNginx, "-c", r + "/nginx.conf", "-e", r + "/error.log", "-g", "daemon off;"},
                   r + "/nginx.out");
    // The master opens its listening sockets before it starts workers, so once a worker exists
    // clients can connect.
    ASSERT_TRUE(WaitFor([&] { return !Workers(nginx_).empty(); }, 10s))
        << Read(root_ / "error.log");
    base_ = "http://127.0.0.1:" + std::to_string(port_);
  }

  // Also runs when SetUp skipped or failed early. The check matters then: nginx_ is still -1, and
  // kill(-1, ...) would signal every process the user may signal.
  void TearDown() override {
    if (nginx_ > 0) {
      kill(nginx_, SIGTERM);
      waitpid(nginx_, nullptr, 0);
    }
  }

  json Catalogue() { return json::parse(Read(library_ / "videoData.json")); }

  // Members are initialised in this order and each path is built from the one before, so dir_,
  // root_ and library_ must stay in sequence.
  test::TempDir dir_;
  fs::path root_ = dir_.Path();
  fs::path library_ = root_ / "library";
  int port_ = 0;
  pid_t nginx_ = -1;
  std::string base_;
};

// The app runs as a child while the test watches the access log and changes the library under it.
// Two dumps are compared with expectations: gallery.json, asked for by the script, and end.json,
// from --dump-tree.
TEST_F(NginxLibrary, TheAppGetsItsCatalogueSettingsPicturesPushAndAnalyticsFromIt) {
  const fs::path topic = library_ / "push/topics/lm_all/messages.json";
  const std::string dump = (root_ / "gallery.json").string();
  std::ofstream(root_ / "script.txt") << "9 dump " << dump << "\n";
  const std::vector<std::string> args = {test::LumoraBinary(),
                                         "--headless",
                                         "--run-for",
                                         "12",
                                         "--script",
                                         (root_ / "script.txt").string(),
                                         "--data-dir",
                                         (root_ / "data").string(),
                                         "--config-dir",
                                         (root_ / "config").string(),
                                         "--set",
                                         "NETWORK_REACHABILITY=reachable",
                                         "--set",
                                         "CLOUD_DEPENDENCY_STATUS=available",
                                         "--set",
                                         "PUSH_POLL_INTERVAL=1",
                                         "--set",
                                         "ANALYTICS_FLUSH_INTERVAL=1",
                                         "--set",
                                         "VIDEO_JSON_URL=" + base_ + "/videoData.json",
                                         "--set",
                                         "REMOTE_CONFIG_URL=" + base_ + "/config",
                                         "--set",
                                         "PUSH_URL=" + base_ + "/push",
                                         "--set",
                                         "AD_SERVER_URL=" + base_ + "/ads",
                                         "--set",
                                         "ANALYTICS_URL=" + base_ + "/analytics",
                                         "--set",
                                         "INTERNET_CHECK_URL=" + base_ + "/online.txt",
                                         "--set",
                                         "PROMO_URL=",
                                         "--dump-tree",
                                         (root_ / "end.json").string()};
  const pid_t app = Start(args, (root_ / "app.log").string());
  // A message added once the app has subscribed reaches it on the next poll.
  const bool subscribed = WaitFor(
      [&] {
        return Read(root_ / "access.log").find("/push/topics/lm_all/messages") != std::string::npos;
      },
      20s);
  // Replaces the topic's whole content. The raw string is broken twice to insert base_, so both
  // links point at this nginx.
  std::ofstream(topic) << R"([{"id": 1, "from": "operator", "notification": {"title": "New songs",
      "body": "Three new songs."}, "link": ")"
                       << base_ << R"(/online.txt",
      "data": {"promo": ")"
                       << base_ << R"(/online.txt"}}])";
  int status = 0;
  // The app is reaped before any assertion, so a failure leaves no child behind and the logs are
  // read after its last request.
  waitpid(app, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(root_ / "app.log");
  ASSERT_TRUE(subscribed) << Read(root_ / "access.log");

  const json gallery = test::ReadDump(dump);
  EXPECT_EQ(gallery.value("activeScene", ""), "Video")
      << Read(root_ / "app.log") << Read(root_ / "access.log") << Read(root_ / "error.log");
  const json catalogue = Catalogue();
  const json* item = test::DumpNodeAt(
      gallery, std::string(node_paths::kGalleryContentPath) + "/Group_0/Videos/Video_0");
  ASSERT_NE(item, nullptr);
  // The catalogue's relative address, resolved against where it came from.
  EXPECT_EQ(item->value("video", ""),
            base_ + "/" + catalogue["Rhymes"][0]["VideosList"][0]["VideoUrl"].get<std::string>());

  const std::string access = Read(root_ / "access.log");
  for (const std::string& path :
       {std::string("/videoData.json"), std::string("/config"), std::string("/online.txt"),
        "/" + catalogue["Rhymes"][0]["GroupThumbnail"].get<std::string>(),
        "/" + catalogue["Rhymes"][0]["GroupIcon"].get<std::string>(),
        "/" + catalogue["Rhymes"][0]["VideosList"][0]["ThumbnailUrl"].get<std::string>()}) {
    EXPECT_TRUE(Served(access, path, 200)) << path << "\n" << access;
  }
  // No house ad file: no fill.
  EXPECT_TRUE(Served(access, "/ads/units/lm-app-7310000000000001%2F4000000001", 204)) << access;
  const json end = test::ReadDump((root_ / "end.json").string());
  EXPECT_TRUE(
      test::DumpShows(end, std::string(node_paths::kSettingsButtonPath) + "/PushLinkBadge/Badge"))
      << "the push message's promotion link waits for a parent";
  const std::string analytics = Read(root_ / "analytics.jsonl");
  ASSERT_FALSE(analytics.empty()) << access;
  std::istringstream lines(analytics);
  // Each line is one JSON object for one post, and its "events" field is a string that holds
  // further JSON, one event per line. Parsing with exceptions off turns bad input into a value
  // that is not an object, so the checks fail with the line printed. Only the first event of each
  // post is parsed.
  for (std::string line; std::getline(lines, line);) {
    json post = json::parse(line, nullptr, false);
    ASSERT_TRUE(post.is_object()) << line;
    EXPECT_EQ(post.value("status", ""), "204") << line;
    std::istringstream events(post.value("events", ""));
    std::string event;
    ASSERT_TRUE(std::getline(events, event)) << line;
    EXPECT_TRUE(json::parse(event, nullptr, false).is_object()) << event;
  }
}

TEST_F(NginxLibrary, ADownloadCutByTheServerResumesWhereItStopped) {
  // The transfer of this first video must last long enough to be caught unfinished by the wait
  // below.
  const std::string address = Catalogue()["Rhymes"][0]["VideosList"][0]["VideoUrl"];
  const fs::path data = root_ / "fetch";
  const pid_t fetch = Start(
      {std::string(LUMORA_BUILD_DIR) + "/tools/lumora-fetch", "--data-dir", data.string(), "--set",
       "NETWORK_REACHABILITY=reachable", "--set", "DOWNLOAD_RETRY_BACKOFF=0.2", "--set",
       "INTERNET_CHECK_URL=" + base_ + "/online.txt", "--real-clock", base_ + "/" + address},
      (root_ / "fetch.log").string());
  // Partway in, the worker that sends it dies; the master starts another.
  const bool started = WaitFor(
      [&] {
        std::error_code ec;
        // Until the download creates this directory, the error code makes the iterator empty
        // instead of throwing, and polling goes on. The .meta file beside the partial one doesn't
        // count. At 400k a second, 100,000 bytes take about a quarter of a second.
        for (const auto& entry : fs::directory_iterator(data / "Save" / "Video", ec))
          if (entry.path().filename().string().find(".partial") != std::string::npos &&
              entry.path().extension() != ".meta" && entry.file_size(ec) > 100'000)
            return true;
        return false;
      },
      30s);
  // SIGKILL gives the worker no chance to finish its connections, so the transfer breaks off
  // midway.
  for (pid_t worker : Workers(nginx_))
    kill(worker, SIGKILL);
  int status = 0;
  waitpid(fetch, &status, 0);
  ASSERT_TRUE(started) << Read(root_ / "fetch.log");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(root_ / "fetch.log");

  std::smatch found;
  // The match results point into this string, so it has to outlive them.
  const std::string log = Read(root_ / "fetch.log");
  ASSERT_TRUE(std::regex_search(log, found, std::regex("(/[^\\s]*Save/Video/[^\\s]+\\.mp4)")))
      << log;
  // Compares every byte, so a gap or an overlap where the two parts meet would fail.
  EXPECT_EQ(Read(found[1].str()), Read(library_ / address)) << "the resumed file is whole";
  // Status 206 answers a range request; a download begun again from the start would be logged as
  // 200 and would not match.
  const std::string access = Read(root_ / "access.log");
  // The first request's line is lost with the worker; the second asks for the rest (the
  // cache adds its cache-breaking query).
  EXPECT_TRUE(Served(access, "/" + address, 206)) << "the second request asked for the rest\n"
                                                  << access;
}

}  // namespace
}  // namespace lumora

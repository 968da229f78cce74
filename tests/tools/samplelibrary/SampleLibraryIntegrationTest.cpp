/*
 * Checks the generated sample library as clients see it, served over HTTP by a ContentServer. The
 * suite shares one library folder and one server, both set up before the first test. Tests load
 * the JSON documents through GetJson and follow the addresses in them with HEAD requests, ffprobe
 * and libmpv. The server reports each status to an observer, and the playback test reads that list
 * to show that a seek asked for a byte range. The last test runs the maker program itself.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <mpv/client.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "contentserver/ContentServer.h"
#include "contentserver/SampleLibrary.h"
#include "support/Process.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The members are static because the suite setup runs once, before any fixture object exists.
// Tests share them and must leave the library as they found it; teardown does not remove the
// folder.
class SampleLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = DefaultSampleLibraryDir();
    auto made = EnsureSampleLibrary(dir_);
    ASSERT_TRUE(made) << made.message();
    ContentServerOptions options;
    options.root = dir_;
    // Analytics and pushed messages of these tests stay out of the shared library.
    options.analyticsFile =
        fs::temp_directory_path() / ("sample-library-analytics-" + std::to_string(getpid()));
    auto started = ContentServer::Start(std::move(options));
    ASSERT_TRUE(started) << started.message();
    // Ownership passes from the unique_ptr to a plain static pointer, so that TearDownTestSuite
    // decides when the server ends and not the destruction of statics at exit.
    server_ = std::move(*started).release();
    // The observer can run while a test is reading the list, so both sides take the same mutex.
    server_->SetRequestObserver([](const ServedRequest& r) {
      std::lock_guard lock(statusMutex_);
      statuses_.push_back(r.status);
    });
  }

  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Fetches a document and fails the test if a placeholder is left in it. The result is null when
  // no response came and a discarded value when the text is not JSON. Neither throws, so callers
  // check the type before they go deeper.
  static json GetJson(const std::string& path) {
    httplib::Client client(server_->host(), server_->port());
    auto res = client.Get(path.c_str());
    EXPECT_TRUE(res) << path;
    if (!res) return nullptr;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->body.find("{{BASE_URL}}"), std::string::npos) << path;
    return json::parse(res->body, nullptr, false);
  }

  // The path part of a URL on this server; fails the test for any other URL.
  static std::string PathOf(const std::string& url) {
    // The closing slash makes the comparison end at the port, so that port 808 does not match an
    // address on port 8080.
    const std::string base = server_->baseUrl() + "/";
    EXPECT_EQ(url.rfind(base, 0), 0u) << url;
    return url.rfind(base, 0) == 0 ? url.substr(base.size() - 1) : "/";
  }

  // ffprobe fetches the address from the server itself, so this also shows that the file can be
  // read over HTTP by another program.
  static json Probe(const std::string& url) {
    auto result = test::RunProcess(
        {"/usr/bin/ffprobe", "-v", "error", "-of", "json", "-show_streams", "-show_format", url},
        30);
    EXPECT_EQ(result.exitCode, 0) << url << ": " << result.err;
    return json::parse(result.out, nullptr, false);
  }

  static inline std::string dir_;
  static inline ContentServer* server_ = nullptr;
  // Guards statuses_. It must not be held while waiting for a request, since the observer needs it
  // too.
  static inline std::mutex statusMutex_;
  static inline std::vector<int> statuses_;
};

TEST_F(SampleLibrary, CatalogueHasFourGroupsOfFiveVideosInTheCatalogueFormat) {
  json catalogue = GetJson("/videoData.json");
  ASSERT_TRUE(catalogue.is_object());
  ASSERT_TRUE(catalogue["Rhymes"].is_array());
  ASSERT_EQ(catalogue["Rhymes"].size(), 4u);
  // The icon is optional in the format, and exactly one group goes without it so that a reader of
  // the catalogue has to cope with that.
  int withoutIcon = 0;
  bool punctuatedTitle = false;
  std::set<std::string> videoUrls;
  for (const auto& group : catalogue["Rhymes"]) {
    ASSERT_TRUE(group["GroupName"].is_string());
    ASSERT_TRUE(group["GroupThumbnail"].is_string());
    if (group.contains("GroupIcon")) {
      EXPECT_TRUE(group["GroupIcon"].is_string());
    } else {
      ++withoutIcon;
    }
    ASSERT_TRUE(group["VideosList"].is_array());
    ASSERT_EQ(group["VideosList"].size(), 5u) << group["GroupName"];
    for (const auto& video : group["VideosList"]) {
      ASSERT_TRUE(video["VideoName"].is_string());
      EXPECT_TRUE(video["isFree"].is_boolean());
      EXPECT_TRUE(video["isFav"].is_boolean());
      ASSERT_TRUE(video["UploadDate"].is_string());
      EXPECT_TRUE(std::regex_match(video["UploadDate"].get<std::string>(), std::regex("[0-9]+")));
      ASSERT_TRUE(video["ThumbnailUrl"].is_string());
      ASSERT_TRUE(video["VideoUrl"].is_string());
      videoUrls.insert(video["VideoUrl"].get<std::string>());
      const std::string name = video["VideoName"];
      // At least one title must have both a space and a punctuation mark, so that names which need
      // escaping occur in the data.
      if (name.find(' ') != std::string::npos && name.find_first_of("!?,'") != std::string::npos)
        punctuatedTitle = true;
    }
  }
  EXPECT_EQ(withoutIcon, 1);
  EXPECT_TRUE(punctuatedTitle);
  // Four groups of five videos give 20 addresses. The set drops repeats, so a shared address would
  // make it smaller.
  EXPECT_EQ(videoUrls.size(), 20u);  // a video's address is its identity
}

TEST_F(SampleLibrary, EveryAddressInTheDocumentsResolvesOnTheServer) {
  // Addresses from all the documents are gathered here first and then requested in one loop at the
  // end, which applies the same checks to each.
  std::vector<std::string> urls;
  json catalogue = GetJson("/videoData.json");
  for (const auto& group : catalogue["Rhymes"]) {
    urls.push_back(group["GroupThumbnail"]);
    if (group.contains("GroupIcon")) urls.push_back(group["GroupIcon"]);
    for (const auto& video : group["VideosList"]) {
      urls.push_back(video["ThumbnailUrl"]);
      urls.push_back(video["VideoUrl"]);
    }
  }

  json promo = GetJson("/promo/MoreAppData.json");
  ASSERT_TRUE(promo["AppsData"].is_array());
  ASSERT_EQ(promo["AppsData"].size(), 3u);
  for (const auto& app : promo["AppsData"]) {
    EXPECT_TRUE(app["Name"].is_string());
    for (const char* key : {"ThumbnailLink", "ImageLink"})
      urls.push_back(app[key]);
    for (const char* key : {"Google", "Apple", "Amazon"})
      urls.push_back(app["StoreLink"][key]);
  }

  json config =
      GetJson("/config?environmentId=demo&expansionFlag=false&level=0&score=0&appVersion=");
  for (const char* key :
       {"REMOTE_VERSION", "AD_BUFFER_PERIOD", "RATEUS_BUFFER_TIME", "PROMO_POPUP_BUFFER_TIME"}) {
    EXPECT_TRUE(config[key].is_number()) << key;
  }
  for (const char* key :
       {"INTERNET_CHECK_URL", "RATE_US_URL", "PRIVACY_URL", "MORE_APPS_URL", "VIDEO_JSON_URL"}) {
    ASSERT_TRUE(config[key].is_string()) << key;
    urls.push_back(config[key]);
  }
  EXPECT_EQ(config["VIDEO_JSON_URL"], server_->baseUrl() + "/videoData.json");

  // Some units of each list fill and some do not, so the scheduler's rotation shows.
  httplib::Client client(server_->host(), server_->port());
  for (const auto& [key, format] :
       {std::pair{"INTERSTITIAL_AD_UNITS", "interstitial"}, {"BANNER_AD_UNITS", "banner"}}) {
    ASSERT_TRUE(config[key].is_string()) << key;
    std::string units = config[key];
    int fills = 0, noFills = 0, count = 0;
    // Splits the list at dollar signs. For "a$b" the units are "a" and "b": after the second,
    // start is 4, past the size of 3, and the loop ends with a count of 2. The <= lets a trailing
    // dollar sign count as one more, empty unit.
    for (size_t start = 0; start <= units.size(); ++count) {
      size_t end = std::min(units.find('$', start), units.size());
      const std::string unit = units.substr(start, end - start);
      start = end + 1;
      // Encoding turns a slash inside a unit id into %2F, which keeps the id in one path segment.
      auto res = client.Get(
          ("/ads/units/" + httplib::detail::encode_query_param(unit) + "?format=" + format)
              .c_str());
      ASSERT_TRUE(res) << unit;
      if (res->status == 200) {
        ++fills;
        json creative = json::parse(res->body);
        urls.push_back(creative["image"]);
        urls.push_back(creative["click"]);
      } else {
        // A unit that does not fill must answer 204; an error status is not taken for a missing
        // ad.
        EXPECT_EQ(res->status, 204) << unit;
        ++noFills;
      }
    }
    EXPECT_EQ(count, 5) << key;
    EXPECT_GT(fills, 0) << key;
    EXPECT_GT(noFills, 0) << key;
  }

  json messages = GetJson("/push/topics/lm_all/messages?after=0");
  ASSERT_TRUE(messages.is_array());
  ASSERT_FALSE(messages.empty());
  // The message leads to two addresses, its link and the promo value in its data, and both must
  // work.
  urls.push_back(messages[0]["link"]);
  urls.push_back(messages[0]["data"]["promo"]);

  for (const auto& url : urls) {
    // HEAD checks status, type and length without downloading the videos. PathOf reports an
    // address that points to any other server.
    auto res = client.Head(PathOf(url).c_str());
    ASSERT_TRUE(res) << url;
    EXPECT_EQ(res->status, 200) << url;
    EXPECT_NE(res->get_header_value("Content-Length"), "0") << url;
    const std::string type = res->get_header_value("Content-Type");
    if (url.find("/videos/") != std::string::npos) {
      EXPECT_EQ(type, "video/mp4") << url;
    }
    if (url.ends_with(".png") || url.ends_with(".jpg")) {
      EXPECT_EQ(type.rfind("image/", 0), 0u) << url;
    }
  }
}

TEST_F(SampleLibrary, ClipsAndPicturesHaveTheAgreedFormats) {
  json catalogue = GetJson("/videoData.json");
  for (const auto& group : catalogue["Rhymes"]) {
    json thumb = Probe(group["GroupThumbnail"]);
    ASSERT_FALSE(thumb["streams"].empty());
    // Read as doubles, so that the ratio below is not an integer division, which would give 0 for
    // a portrait picture. A picture of 719 by 1000 would meet the ratio exactly.
    const double w = thumb["streams"][0]["width"], h = thumb["streams"][0]["height"];
    EXPECT_LT(w, h);
    EXPECT_NEAR(w / h, 0.719, 0.002) << group["GroupThumbnail"];
    for (const auto& video : group["VideosList"]) {
      const std::string url = video["VideoUrl"];
      json probe = Probe(url);
      // A set makes the order of the streams irrelevant, and comparing it whole also rejects a
      // codec beyond the two expected.
      std::set<std::string> codecs;
      for (const auto& stream : probe["streams"]) {
        codecs.insert(stream["codec_name"].get<std::string>());
        if (stream["codec_type"] == "video") {
          EXPECT_EQ(stream["width"], 640) << url;
          EXPECT_EQ(stream["height"], 360) << url;
        }
      }
      EXPECT_EQ(codecs, (std::set<std::string>{"h264", "aac"})) << url;
      // ffprobe writes the duration as a JSON string, unlike width and height, so it has to be
      // converted.
      const double seconds = std::stod(probe["format"]["duration"].get<std::string>());
      // One song is long enough to be left midway and resumed; the others are short.
      if (url.ends_with("/rock-a-bye-baby.mp4")) {
        EXPECT_NEAR(seconds, 30, 0.1) << url;
        continue;
      }
      // A length from 5 to 10 seconds, with a tenth of a second allowed at either end.
      EXPECT_GE(seconds, 4.9) << url;
      EXPECT_LE(seconds, 10.1) << url;
    }
  }
}

// libmpv with no video or audio output, decoding as fast as it can.
class Player {
 public:
  Player() : mpv_(mpv_create()) {
    // These are set before mpv_initialize, since options such as config take effect only there.
    // The untimed options drop the wait for real time, and idle keeps the player alive after a
    // file ends so that one Player can play many.
    for (auto [name, value] : {std::pair{"vo", "null"},
                               {"ao", "null"},
                               {"untimed", "yes"},
                               {"ao-null-untimed", "yes"},
                               {"config", "no"},
                               {"load-scripts", "no"},
                               {"ytdl", "no"},
                               {"terminal", "no"},
                               {"idle", "yes"},
                               {"network-timeout", "10"}}) {
      mpv_set_option_string(mpv_, name, value);
    }
    initialised_ = mpv_initialize(mpv_) == 0;
    // Each change of the position now arrives as an event, which is how Play follows the playback
    // without asking for it.
    mpv_observe_property(mpv_, 0, "time-pos", MPV_FORMAT_DOUBLE);
  }
  ~Player() { mpv_terminate_destroy(mpv_); }
  bool ok() const { return initialised_; }

  // The defaults mean that nothing happened. An endReason of -1 is none of libmpv's reasons, so a
  // clip that never ended cannot pass for one that reached its end, which is 0.
  struct Outcome {
    bool loaded = false;
    int endReason = -1;
    int error = 0;
    double lastTime = 0;
    double duration = 0;
  };

  // Plays `url` to its end; with `seekTo`, jumps there once playback has begun.
  Outcome Play(const std::string& url, double seekTo = -1) {
    Outcome outcome;
    const char* load[] = {"loadfile", url.c_str(), nullptr};
    if (mpv_command(mpv_, load) < 0) return outcome;
    // A negative target means no seek, and the flag then starts out as already done.
    bool seeked = seekTo < 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      // Returns after a second at the latest, with an empty event if nothing happened, so the
      // deadline is checked even when the player is silent. The event is valid only until the next
      // call, so its values are copied out.
      mpv_event* event = mpv_wait_event(mpv_, 1);
      if (event->event_id == MPV_EVENT_FILE_LOADED) {
        outcome.loaded = true;
        mpv_get_property(mpv_, "duration", MPV_FORMAT_DOUBLE, &outcome.duration);
      } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
        auto* property = static_cast<mpv_event_property*>(event->data);
        // libmpv reports a position that is not available with the format set to none and no data,
        // so the pointer may only be read for a double.
        if (property->format == MPV_FORMAT_DOUBLE) {
          outcome.lastTime = *static_cast<double*>(property->data);
          // Waits until playback is past 0.2 seconds, so that the jump starts from a running file,
          // and sends the command only once.
          if (!seeked && outcome.lastTime > 0.2) {
            const std::string target = std::to_string(seekTo);
            const char* seek[] = {"seek", target.c_str(), "absolute", nullptr};
            mpv_command(mpv_, seek);
            seeked = true;
          }
        }
      } else if (event->event_id == MPV_EVENT_END_FILE) {
        auto* end = static_cast<mpv_event_end_file*>(event->data);
        outcome.endReason = end->reason;
        outcome.error = end->error;
        return outcome;
      }
    }
    // Reached only when the deadline passes without an end event; endReason is then still -1.
    return outcome;
  }

 private:
  mpv_handle* mpv_;
  bool initialised_ = false;
};

TEST_F(SampleLibrary, EveryClipPlaysToItsEndOverHttpAndSeeks) {
  Player player;
  ASSERT_TRUE(player.ok());
  json catalogue = GetJson("/videoData.json");
  std::string first;
  for (const auto& group : catalogue["Rhymes"]) {
    for (const auto& video : group["VideosList"]) {
      const std::string url = video["VideoUrl"];
      if (first.empty()) first = url;
      auto outcome = player.Play(url);
      EXPECT_TRUE(outcome.loaded) << url;
      EXPECT_EQ(outcome.endReason, MPV_END_FILE_REASON_EOF) << url << " error " << outcome.error;
      EXPECT_GT(outcome.duration, 4.9) << url;
      // The last position reported is that of a frame shortly before the end, so it is compared
      // with half a second to spare.
      EXPECT_GT(outcome.lastTime, outcome.duration - 0.5) << url;
    }
  }

  {
    // The lock is released before Play starts, because the observer needs the mutex for the
    // requests that playback causes.
    std::lock_guard lock(statusMutex_);
    statuses_.clear();
  }
  // The clips last at least 4.9 seconds, so a jump to 4.0 lands inside the file.
  auto seeked = player.Play(first, 4.0);
  EXPECT_EQ(seeked.endReason, MPV_END_FILE_REASON_EOF);
  std::lock_guard lock(statusMutex_);
  // Status 206 is sent only for a byte range, so one entry is enough to show that the player did
  // not simply read the file from its start.
  EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), 206), statuses_.end())
      << "libmpv did not read a byte range";
}

TEST_F(SampleLibrary, MakerRunsAgainWithoutChangesAndLeavesForeignFoldersAlone) {
  const fs::path catalogue = fs::path(dir_) / "videoData.json";
  // The suite setup has already made the library, so this run finds it complete, and an unchanged
  // write time shows that the catalogue was not written again.
  const auto before = fs::last_write_time(catalogue);
  auto again = test::RunProcess({SampleLibraryMaker(), dir_}, 60);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(fs::last_write_time(catalogue), before);

  // A folder that holds someone else's file and no library. The maker must refuse it with exit
  // code 1 and leave the file in place.
  const fs::path foreign =
      fs::temp_directory_path() / ("not-a-library-" + std::to_string(getpid()));
  fs::create_directories(foreign);
  std::ofstream(foreign / "keep.txt") << "mine";
  auto refused = test::RunProcess({SampleLibraryMaker(), foreign.string()}, 60);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("not a sample library"), std::string::npos) << refused.err;
  EXPECT_TRUE(fs::exists(foreign / "keep.txt"));
  fs::remove_all(foreign);
  // The lock file stands beside the folder and not in it, so remove_all does not reach it.
  // Removing a file that does not exist is no error.
  fs::remove(foreign.string() + ".lock");

  // A call without a folder is a usage error with exit code 2, distinct from the 1 of a refused
  // folder.
  auto usage = test::RunProcess({SampleLibraryMaker()}, 10);
  EXPECT_EQ(usage.exitCode, 2);
}

}  // namespace
}  // namespace lumora

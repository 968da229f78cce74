/*
 * Runs a ContentServer on a loopback port over a folder built fresh for each test and checks its
 * answers through an HTTP client. SetUp fills the folder and starts the server without faults. A
 * test that needs faults calls Start again, which replaces the server and keeps the folder. Tests
 * may also change files or fault rules while the server runs and expect the next answer to follow.
 * The last test needs no server and checks how fault rules are parsed and matched.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "contentserver/ContentServer.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Creates missing parent folders and replaces any earlier content. The stream is a temporary, so
// the file is flushed and closed before the function returns and a request made next sees the
// whole text.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// 1000 bytes that differ at every offset a range test looks at.
std::string Pattern() {
  std::string bytes(1000, '\0');
  // Neighbouring bytes differ by 7 or 8 modulo 251, so a range that is off by one never matches.
  // Byte 500 is (3500 + 1) % 251 = 238 and byte 990 is (6930 + 3) % 251 = 156.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 256) % 251);
  return bytes;
}

// The served root is a subfolder of the test's own folder. Files can therefore sit beside it, out
// of the server's reach, and still be removed together with it.
class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate processes
    // out of each other's folders.
    base_ = fs::temp_directory_path() /
            ("content-server-test-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, and create_symlink throws when the link already exists, so
    // leftovers must go first.
    fs::remove_all(base_);
    root_ = base_ / "root";
    WriteFile(root_ / "media" / "clip.mp4", Pattern());
    // One placeholder is part of a longer address and the other is a whole value, so replacing
    // only the first one found would be noticed.
    WriteFile(root_ / "doc.json",
              R"({"url": "{{BASE_URL}}/media/clip.mp4", "again": "{{BASE_URL}}"})");
    WriteFile(root_ / "page.txt", "see {{BASE_URL}}/x");
    WriteFile(root_ / "image.png", "png");
    // The upper-case extension checks that the content type is looked up without regard to case.
    WriteFile(root_ / "photo.JPG", "jpg");
    WriteFile(root_ / "blob.xyz", "?");
    WriteFile(root_ / "empty.txt", "");
    WriteFile(root_ / ".hidden", "hidden");
    WriteFile(base_ / "outside" / "secret.txt", "secret");
    // Two links lead out of the root, one to a file and one to a folder. The third stays inside,
    // so refusing every link would fail the tests too.
    fs::create_symlink(base_ / "outside" / "secret.txt", root_ / "escape.txt");
    fs::create_directory_symlink(base_ / "outside", root_ / "escape-dir");
    fs::create_symlink(root_ / "page.txt", root_ / "inner-link.txt");
    WriteFile(root_ / "remote-config.json",
              R"({"VIDEO_JSON_URL": "{{BASE_URL}}/videoData.json", "REMOTE_VERSION": 2})");
    // The first key holds slashes and a dollar sign, so it can only be asked for in
    // percent-encoded form. The second is limited to banners, and the third has an empty image and
    // so counts as having no ad.
    WriteFile(root_ / "ads" / "house-ads.json", R"({
      "/1234/kids$unit": {"image": "{{BASE_URL}}/ad.png", "click": "{{BASE_URL}}/store.html"},
      "acct-1/99": {"image": "{{BASE_URL}}/banner.png", "click": "", "formats": ["banner"]},
      "empty": {"image": ""}
    })");
    // Message 3 stands before message 1 so that a listing has to sort by id, and message 2 carries
    // nothing but its id.
    WriteFile(root_ / "push" / "news.json", R"([
      {"id": 3, "from": "s", "data": {"k": "v"}},
      {"id": 1, "notification": {"title": "T", "body": "B"}, "link": "{{BASE_URL}}/promo"},
      {"id": 2}
    ])");
    // The files are in place before the server starts. A fatal failure inside Start also keeps the
    // test body from running, because googletest skips the body when SetUp fails fatally.
    Start({});
  }

  void TearDown() override {
    // The server goes first, so that it is not left running over a folder that is being deleted.
    server_.reset();
    fs::remove_all(base_);
  }

  // Replaces the running server by one with the given faults over the same folder. The port may
  // change, so an address or client obtained before this call must not be used after it.
  void Start(FaultRules faults) {
    server_.reset();
    ContentServerOptions options;
    options.root = root_.string();
    options.faults = std::move(faults);
    auto started = ContentServer::Start(std::move(options));
    ASSERT_TRUE(started) << started.message();
    // The result holds a unique_ptr, which moves into the fixture. If the check above fails,
    // server_ stays null because the old server is already gone.
    server_ = std::move(*started);
  }

  // A client that sends the path exactly as given, so traversal attempts reach the server.
  httplib::Client Client() {
    httplib::Client client(server_->host(), server_->port());
    client.set_url_encode(false);
    // Ten seconds bound a request that gets no answer, so a hanging server fails the test instead
    // of blocking it.
    client.set_read_timeout(10, 0);
    return client;
  }

  // Opens a new connection for each request. The result is false when no complete response
  // arrived, which is why callers check it before they read a status.
  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
    return Client().Get(path.c_str(), headers);
  }

  // Keeps the order of the specs, which matters because the last matching rule wins. A spec that
  // does not parse fails the test and is left out, since a failed result has no rule to read. The
  // check is an EXPECT because ASSERT needs a function that returns void.
  static FaultRules Rules(std::vector<std::pair<FaultKind, std::string>> specs) {
    FaultRules rules;
    for (const auto& [kind, text] : specs) {
      auto rule = FaultRules::Parse(kind, text);
      EXPECT_TRUE(rule) << text;
      if (rule) rules.Add(*rule);
    }
    return rules;
  }

  fs::path base_;
  fs::path root_;
  // Null until Start has succeeded.
  std::unique_ptr<ContentServer> server_;
};

TEST_F(ContentServerTest, RangesAnswerTheRightBytesOr416) {
  const std::string file = Pattern();
  struct Case {
    const char* range;
    int status;
    std::int64_t first, length;  // of the body, for 200 and 206
    // Empty means that the header must be absent, since the client reports a missing header as an
    // empty string.
    const char* contentRange;
  };
  // A suffix range counts from the end: -10 starts at 1000 - 10 = 990. A suffix longer than the
  // file shrinks to the whole file but stays a 206, and an end past the file is cut to 999. A
  // start of 1000 is one past the last byte and gives 416, as does a suffix of zero bytes.
  const Case cases[] = {
      {nullptr, 200, 0, 1000, ""},
      {"bytes=0-99", 206, 0, 100, "bytes 0-99/1000"},
      {"bytes=500-500", 206, 500, 1, "bytes 500-500/1000"},
      {"bytes=900-", 206, 900, 100, "bytes 900-999/1000"},
      {"bytes=-10", 206, 990, 10, "bytes 990-999/1000"},
      {"bytes=-5000", 206, 0, 1000, "bytes 0-999/1000"},
      {"bytes=990-5000", 206, 990, 10, "bytes 990-999/1000"},
      {"bytes=1000-", 416, 0, 0, "bytes */1000"},
      {"bytes=5000-6000", 416, 0, 0, "bytes */1000"},
      {"bytes=-0", 416, 0, 0, "bytes */1000"},
      // Malformed, other units and several ranges: the whole body, as HTTP allows.
      {"bytes=50-10", 200, 0, 1000, ""},
      {"bytes=x-5", 200, 0, 1000, ""},
      {"items=0-5", 200, 0, 1000, ""},
      {"bytes=0-1,5-6", 200, 0, 1000, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range ? c.range : "no range");
    httplib::Headers headers;
    // The null entry sends no Range header at all, which is the plain download.
    if (c.range) headers.emplace("Range", c.range);
    auto res = Get("/media/clip.mp4", headers);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
    // The first and length columns have no meaning for a 416, so its body is not compared.
    if (c.status == 416) continue;
    EXPECT_EQ(res->body, file.substr(c.first, c.length));
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(c.length));
  }
}

TEST_F(ContentServerTest, FilesCarryTypeEtagAndDateAndAnswerConditionalRequests) {
  // An extension the server does not know falls back to application/octet-stream, and plain text
  // also names its character set.
  const std::pair<const char*, const char*> types[] = {{"/media/clip.mp4", "video/mp4"},
                                                       {"/doc.json", "application/json"},
                                                       {"/image.png", "image/png"},
                                                       {"/photo.JPG", "image/jpeg"},
                                                       {"/page.txt", "text/plain; charset=utf-8"},
                                                       {"/blob.xyz", "application/octet-stream"}};
  for (const auto& [path, type] : types) {
    auto res = Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("Content-Type"), type) << path;
  }

  // An empty file still says how long it is, or the client waits for the connection to end.
  auto empty = Get("/empty.txt");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->get_header_value("Content-Length"), "0");
  // The range asks for everything from the first byte on, but an empty file has no first byte, so
  // this is 416 with a total of 0.
  auto emptyRange = Get("/empty.txt", {{"Range", "bytes=0-"}});
  ASSERT_TRUE(emptyRange);
  EXPECT_EQ(emptyRange->status, 416);
  EXPECT_EQ(emptyRange->get_header_value("Content-Range"), "bytes */0");

  // Downloads add a cache-breaking query; it does not change the file served.
  auto withQuery = Get("/media/clip.mp4?a");
  ASSERT_TRUE(withQuery);
  EXPECT_EQ(withQuery->status, 200);
  EXPECT_EQ(withQuery->body, Pattern());

  auto first = Get("/media/clip.mp4");
  ASSERT_TRUE(first);
  // The server's own tag and date are sent back in the conditional requests below, so the test
  // does not depend on how the tag is built.
  const std::string etag = first->get_header_value("ETag");
  const std::string lastModified = first->get_header_value("Last-Modified");
  // Fatal, because calling front() on an empty string is undefined.
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(etag.front(), '"');
  EXPECT_NE(lastModified.find(" GMT"), std::string::npos);
  EXPECT_EQ(first->get_header_value("Accept-Ranges"), "bytes");

  auto same = Get("/media/clip.mp4", {{"If-None-Match", etag}});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 304);
  EXPECT_TRUE(same->body.empty());
  // The date sent is exactly the file's own, so an equal date has to count as unchanged.
  auto notModified = Get("/media/clip.mp4", {{"If-Modified-Since", lastModified}});
  ASSERT_TRUE(notModified);
  EXPECT_EQ(notModified->status, 304);
  // Entity tags include their quotes on the wire, hence the escaped ones here.
  auto other = Get("/media/clip.mp4", {{"If-None-Match", "\"something-else\""}});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);

  // A range against a changed representation sends the whole new one.
  auto stale = Get("/media/clip.mp4", {{"Range", "bytes=0-9"}, {"If-Range", "\"old\""}});
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 200);
  EXPECT_EQ(stale->body.size(), 1000u);
  // With the current tag the range is honoured, which shows that the 200 above came from the tag
  // and not from the If-Range header being there.
  auto current = Get("/media/clip.mp4", {{"Range", "bytes=0-9"}, {"If-Range", etag}});
  ASSERT_TRUE(current);
  EXPECT_EQ(current->status, 206);

  // A HEAD answer states the length that a GET would send, although no body follows.
  auto head = Client().Head("/media/clip.mp4");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), "1000");
  EXPECT_TRUE(head->body.empty());
}

TEST_F(ContentServerTest, PlaceholderIsReplacedOnlyInJson) {
  const std::string base = server_->baseUrl();
  EXPECT_EQ(base, "http://127.0.0.1:" + std::to_string(server_->port()));

  auto doc = Get("/doc.json");
  ASSERT_TRUE(doc);
  json parsed = json::parse(doc->body);
  EXPECT_EQ(parsed["url"], base + "/media/clip.mp4");
  EXPECT_EQ(parsed["again"], base);
  // The length must be taken after the replacement. With a five-digit port the base address has 22
  // characters against the placeholder's 12, so this document grows by 20 bytes and the size on
  // disk would cut it short.
  EXPECT_EQ(doc->get_header_value("Content-Length"), std::to_string(doc->body.size()));

  // Ranges of a JSON file count in the replaced text.
  auto tail = Get("/doc.json", {{"Range", "bytes=-5"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, doc->body.substr(doc->body.size() - 5));

  auto text = Get("/page.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->body, "see {{BASE_URL}}/x");
}

TEST_F(ContentServerTest, NothingOutsideTheRootIsServed) {
  // Begins with a slash, so putting "/" before it gives a double slash. The encoded variant below
  // drops that first slash because %2F stands for it.
  const std::string outsideAbsolute = (base_ / "outside" / "secret.txt").string();
  // %2e is a dot and %2F a slash, so these paths only climb once decoded, and a check made before
  // decoding would miss them. %00 is a zero byte: read as a C string, that name would end at
  // page.txt, which exists.
  const std::string attempts[] = {
      "/../outside/secret.txt",
      "/media/../../outside/secret.txt",
      "/%2e%2e/outside/secret.txt",
      "/%2E%2E%2Foutside%2Fsecret.txt",
      "/media/..%2f..%2foutside/secret.txt",
      "/escape.txt",             // symlink to a file outside
      "/escape-dir/secret.txt",  // symlink to a folder outside
      "/" + outsideAbsolute,
      "/%2F" + outsideAbsolute.substr(1),
      "/.hidden",
      "/page.txt%00.json",
      "/media",  // a folder
      "/",
      "/missing.txt",
  };
  for (const auto& path : attempts) {
    auto res = Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    // The word is both the file's content and part of its name, so an error page that repeats the
    // requested path would fail here as well.
    EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
  }
  // A symlink that stays inside the root is served.
  auto inner = Get("/inner-link.txt");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->status, 200);
  EXPECT_EQ(inner->body, "see {{BASE_URL}}/x");
}

// The path /config is answered from remote-config.json in the root with the placeholder filled in,
// and the query does not stop it from being found.
TEST_F(ContentServerTest, RemoteConfigurationAnswersTheLibraryDocument) {
  auto res =
      Get("/config?environmentId=0d2f3c1e-0000-4000-8000-000000000000&expansionFlag=false&level=0&"
          "score=0&appVersion=");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  json config = json::parse(res->body);
  EXPECT_EQ(config["VIDEO_JSON_URL"], server_->baseUrl() + "/videoData.json");
  EXPECT_EQ(config["REMOTE_VERSION"], 2);

  // The file changes while the server runs, so the answer must come from its present state. Valid
  // JSON that is not an object gives 500, and a missing file gives 404.
  WriteFile(root_ / "remote-config.json", "[1, 2]");
  auto notObject = Get("/config");
  ASSERT_TRUE(notObject);
  EXPECT_EQ(notObject->status, 500);
  fs::remove(root_ / "remote-config.json");
  auto missing = Get("/config");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(ContentServerTest, AdUnitsFillFromHouseAdsOrAnswerNoFill) {
  const std::string base = server_->baseUrl();
  struct Case {
    std::string target;
    int status;
    std::string image;
  };
  // The unit id is a single path segment: %2F1234%2Fkids%24unit decodes to /1234/kids$unit. Status
  // 204 means there is no ad for a well-formed request, while 400 means that the format is missing
  // or unknown. A unit without a list of formats also fills an interstitial.
  const Case cases[] = {
      {"/ads/units/%2F1234%2Fkids%24unit?format=interstitial&rdp=1&npa=1", 200, base + "/ad.png"},
      {"/ads/units/acct-1%2F99?format=banner", 200, base + "/banner.png"},
      {"/ads/units/acct-1%2F99?format=interstitial", 204, ""},  // not a format of that unit
      {"/ads/units/unknown?format=banner", 204, ""},
      {"/ads/units/empty?format=banner", 204, ""},
      {"/ads/units/acct-1%2F99?format=video", 400, ""},
      {"/ads/units/acct-1%2F99", 400, ""},
  };
  for (const auto& c : cases) {
    auto res = Get(c.target);
    ASSERT_TRUE(res) << c.target;
    EXPECT_EQ(res->status, c.status) << c.target;
    if (c.status != 200) continue;
    json creative = json::parse(res->body);
    EXPECT_EQ(creative["image"], c.image);
    // An ad without a target still has a click field, which is then an empty string.
    EXPECT_TRUE(creative["click"].is_string());
  }
  // Without the house ads file a unit has no ad to show, which is the normal 204 and not an error.
  fs::remove(root_ / "ads" / "house-ads.json");
  auto none = Get("/ads/units/%2F1234%2Fkids%24unit?format=interstitial");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 204);
}

TEST_F(ContentServerTest, PushMessagesAreListedAfterAnIdAndCanBeAdded) {
  auto all = Get("/push/topics/news/messages?after=0");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->status, 200);
  json messages = json::parse(all->body);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0]["id"], 1);
  EXPECT_EQ(messages[0]["link"], server_->baseUrl() + "/promo");
  EXPECT_EQ(messages[2]["data"]["k"], "v");

  // The id given is exclusive: after=2 leaves out messages 1 and 2 and returns only 3.
  auto later = Get("/push/topics/news/messages?after=2");
  ASSERT_TRUE(later);
  ASSERT_EQ(json::parse(later->body).size(), 1u);
  EXPECT_EQ(json::parse(later->body)[0]["id"], 3);

  // A topic that has no file yet is an empty list with status 200, so a client can poll it before
  // the first message exists.
  auto empty = Get("/push/topics/quiet/messages?after=0");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "[]");

  // The sender gives no id. The server takes the one after the highest in the topic, here 3 + 1 =
  // 4.
  auto added =
      Client().Post("/push/topics/news/messages",
                    R"({"notification": {"title": "Hi", "body": "There"}, "data": {"promo": "x"}})",
                    "application/json");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 201);
  EXPECT_EQ(json::parse(added->body)["id"], 4);
  auto afterAdd = Get("/push/topics/news/messages?after=3");
  ASSERT_TRUE(afterAdd);
  json fresh = json::parse(afterAdd->body);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0]["notification"]["title"], "Hi");
  EXPECT_EQ(fresh[0]["data"]["promo"], "x");

  // An empty object is a valid message, and posting it creates the topic, whose ids begin at 1.
  auto newTopic = Client().Post("/push/topics/fresh/messages", "{}", "application/json");
  ASSERT_TRUE(newTopic);
  EXPECT_EQ(newTopic->status, 201);
  EXPECT_EQ(json::parse(newTopic->body)["id"], 1);

  // A malformed id is a bad request. A topic name that decodes to a path with dots and a slash, or
  // that begins with a dot, is answered as not found.
  const std::pair<std::string, int> bad[] = {
      {"/push/topics/news/messages?after=x", 400},
      {"/push/topics/news/messages?after=-1", 400},
      {"/push/topics/..%2Fads/messages", 404},
      {"/push/topics/.news/messages", 404},
  };
  for (const auto& [target, status] : bad) {
    auto res = Get(target);
    ASSERT_TRUE(res) << target;
    EXPECT_EQ(res->status, status) << target;
  }
  // In turn: not JSON, JSON but not an object, a data value that is not a string, and a
  // notification that is not an object.
  for (const char* body :
       {"not json", "[1]", R"({"data": {"k": 1}})", R"({"notification": "x"})"}) {
    auto res = Client().Post("/push/topics/news/messages", body, "application/json");
    ASSERT_TRUE(res) << body;
    EXPECT_EQ(res->status, 400) << body;
  }
}

TEST_F(ContentServerTest, MessagesPushedAtOnceAllKeepDistinctIds) {
  constexpr int kSenders = 8;
  std::vector<std::thread> senders;
  // A send that fails leaves its 0 in place, and the comparison with 1 to 8 then fails, so the
  // threads need no checks of their own.
  std::vector<int> ids(kSenders, 0);
  for (int i = 0; i < kSenders; ++i) {
    // Each thread writes only its own element, so the vector needs no lock. The index is captured
    // by value because the loop goes on changing it.
    senders.emplace_back([&, i] {
      auto res = Client().Post("/push/topics/busy/messages",
                               "{\"from\": \"s" + std::to_string(i) + "\"}", "application/json");
      if (res && res->status == 201) ids[i] = json::parse(res->body)["id"];
    });
  }
  // The ids may only be read once all the threads have finished.
  for (auto& t : senders)
    t.join();
  std::sort(ids.begin(), ids.end());
  for (int i = 0; i < kSenders; ++i)
    EXPECT_EQ(ids[i], i + 1);
  // Counting the stored messages also catches an update that was overwritten by another although
  // both senders received distinct ids.
  auto all = Get("/push/topics/busy/messages?after=0");
  ASSERT_TRUE(all);
  EXPECT_EQ(json::parse(all->body).size(), static_cast<size_t>(kSenders));
}

TEST_F(ContentServerTest, AnalyticsBatchesAreAppendedOneEventPerLine) {
  // A batch may be an array, a single object or one object per line with blank lines between. It
  // is taken whole or not at all: the event "f" is valid, but the broken line after it refuses the
  // batch, so "f" must not reach the file.
  const std::pair<const char*, int> batches[] = {
      {R"([{"name": "a"}, {"name": "b"}])", 204},
      {R"({"name": "c"})", 204},
      {"{\"name\": \"d\"}\n\n{\"name\": \"e\"}\n", 204},
      {"{\"name\": \"f\"}\nbroken", 400},
      {"", 400},
  };
  for (const auto& [body, status] : batches) {
    auto res = Client().Post("/analytics", body, "application/json");
    ASSERT_TRUE(res) << body;
    EXPECT_EQ(res->status, status) << body;
  }
  // The exact text shows that events are written again in compact form, without the spaces they
  // were sent with, and in order of arrival.
  EXPECT_EQ(
      ReadFile(root_ / "analytics" / "received.jsonl"),
      "{\"name\":\"a\"}\n{\"name\":\"b\"}\n{\"name\":\"c\"}\n{\"name\":\"d\"}\n{\"name\":\"e\"}\n");
}

TEST_F(ContentServerTest, FailAndLatencyApplyToMatchingPathsOnly) {
  // Each rule is a path pattern, an equals sign and a value: a status for Fail and milliseconds
  // for Latency.
  Start(Rules({{FaultKind::Fail, "/media/*=503"},
               {FaultKind::Fail, "/config=500"},
               {FaultKind::Latency, "/page.txt=300"}}));
  auto failed = Get("/media/clip.mp4");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 503);
  auto config = Get("/config");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->status, 500);
  auto fine = Get("/doc.json");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);

  const auto start = std::chrono::steady_clock::now();
  auto slow = Get("/page.txt");
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  // Faults change at run time, for tests that bring a service down and up again.
  server_->SetFaults({});
  auto recovered = Get("/media/clip.mp4");
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->status, 200);
}

TEST_F(ContentServerTest, ThrottleSlowsTheBodyAndDropCutsTheConnection) {
  Start(
      Rules({{FaultKind::Throttle, "/media/*=2000"}, {FaultKind::DropAfterBytes, "/doc.json=10"}}));
  const auto start = std::chrono::steady_clock::now();
  auto throttled = Get("/media/clip.mp4");
  ASSERT_TRUE(throttled);
  EXPECT_EQ(throttled->body, Pattern());
  // 1000 bytes at 2000 bytes per second cannot arrive in under half a second.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));

  // The body is collected piece by piece, because a connection that is cut yields no response to
  // read it from.
  std::string received;
  auto cut = Client().Get("/doc.json", [&](const char* data, size_t length) {
    received.append(data, length);
    return true;
  });
  EXPECT_FALSE(cut);
  EXPECT_EQ(received.size(), 10u);
  // The limit counts the bytes sent in one response. A range of exactly ten bytes just reaches it
  // and still arrives whole, so it can supply the expected text.
  EXPECT_EQ(received, Get("/doc.json", {{"Range", "bytes=0-9"}})->body);
  auto range = Get("/doc.json", {{"Range", "bytes=0-4"}});
  ASSERT_TRUE(range);
  EXPECT_EQ(range->status, 206);
  EXPECT_EQ(range->body.size(), 5u);
}

TEST_F(ContentServerTest, ResumeFaultsStallIgnoreRangesAndChangeTheCopy) {
  Start(Rules({{FaultKind::StallAfterBytes, "/media/*=10"},
               {FaultKind::IgnoreRange, "/doc.json"},
               {FaultKind::ChangeEtag, "/page.txt"}}));
  // A stall sends its bytes, then holds the connection silent until the client gives up.
  std::string received;
  httplib::Client client = Client();
  // The client gives up after one silent second. The time check below allows 900 ms, a little less
  // than that.
  client.set_read_timeout(1, 0);
  const auto start = std::chrono::steady_clock::now();
  auto stalled = client.Get("/media/clip.mp4", [&](const char* data, size_t length) {
    received.append(data, length);
    return true;
  });
  EXPECT_FALSE(stalled);
  EXPECT_EQ(received, Pattern().substr(0, 10));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));

  // With the range ignored the answer is a plain 200 with the whole document, so a client that
  // resumes must not append it to what it already has.
  auto whole = Get("/doc.json", {{"Range", "bytes=5-"}});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, Get("/doc.json")->body);

  auto first = Get("/page.txt");
  auto second = Get("/page.txt");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->get_header_value("ETag"), second->get_header_value("ETag"));
  // The tag from the first answer is already out of date, as each answer carries a new one.
  // If-Range therefore fails and the whole file comes, though its bytes have not changed.
  auto ranged = Get("/page.txt", {{"Range", "bytes=2-"},
                                  {"If-Range", first->get_header_value("ETag")}});
  ASSERT_TRUE(ranged);
  EXPECT_EQ(ranged->status, 200);
  EXPECT_EQ(ranged->body, first->body);
}

TEST(FaultRulesParse, AcceptsGlobsAndRejectsBadValues) {
  struct Case {
    FaultKind kind;
    const char* text;
    bool ok;
    const char* glob;
    std::int64_t value;
  };
  const Case cases[] = {
      {FaultKind::Latency, "250", true, "*", 250},
      {FaultKind::Latency, "/videos/*=250", true, "/videos/*", 250},
      {FaultKind::Fail, "/a=b/*=404", true, "/a=b/*", 404},
      {FaultKind::DropAfterBytes, "0", true, "*", 0},
      {FaultKind::StallAfterBytes, "/v/*=4096", true, "/v/*", 4096},
      {FaultKind::ChangeEtag, "/v/*", true, "/v/*", 1},
      {FaultKind::IgnoreRange, "*", true, "*", 1},
      {FaultKind::IgnoreRange, "", false, "", 0},
      {FaultKind::Fail, "503", false, "", 0},
      {FaultKind::Fail, "/x=99", false, "", 0},
      {FaultKind::Fail, "/x=600", false, "", 0},
      {FaultKind::Throttle, "0", false, "", 0},
      {FaultKind::Latency, "-5", false, "", 0},
      {FaultKind::Latency, "=5", false, "", 0},
      {FaultKind::Latency, "/x=5ms", false, "", 0},
  };
  for (const auto& c : cases) {
    auto rule = FaultRules::Parse(c.kind, c.text);
    // Fatal, because the lines below read the rule, which exists only after a successful parse.
    ASSERT_EQ(rule.ok(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(rule.message().empty());
      continue;
    }
    EXPECT_EQ(rule->pathGlob, c.glob);
    EXPECT_EQ(rule->value, c.value);
  }

  FaultRules rules;
  rules.Add(*FaultRules::Parse(FaultKind::Fail, "*=500"));
  rules.Add(*FaultRules::Parse(FaultKind::Fail, "/videos/*=404"));
  EXPECT_EQ(rules.For("/videos/a/b.mp4").failStatus, 404);  // '*' spans folders; last match wins
  EXPECT_EQ(rules.For("/other").failStatus, 500);
  // Dropping after 0 bytes is a valid fault, so having no such fault has to be an empty optional
  // and cannot be 0.
  EXPECT_FALSE(rules.For("/other").dropAfterBytes.has_value());
}

}  // namespace
}  // namespace lumora

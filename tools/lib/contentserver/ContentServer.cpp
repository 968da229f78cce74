#include "contentserver/ContentServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "contentserver/ElasticPool.h"
#include "contentserver/GuardedServer.h"
#include "contentserver/StaticFiles.h"
#include "platform/core/ThreadName.h"

namespace lumora {
namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

constexpr std::int64_t kChunkBytes = 64 * 1024;
// JSON files are read whole to replace the placeholder; anything larger is not a
// document this server is meant for and is streamed unchanged.
constexpr std::int64_t kMaxJsonBytes = 32 * 1024 * 1024;
// One thread per connection being served, so that slow or stuck peers hold only their own:
// this many kept when idle, at most this many at once.
constexpr size_t kKeptWorkers = 8;
constexpr size_t kMostWorkers = 1024;
constexpr int kListenBacklog = 512;
constexpr size_t kMaxRequestBody = 16 * 1024 * 1024;
// How long a stalled response holds its connection before the server lets it go.
constexpr std::chrono::seconds kStallSeconds{120};

// The body of one response: a range of an open file, or a text in memory. Owned by the
// response's content provider and freed when the response ends.
struct BodySource {
  // Owned descriptor; -1 means the body is in text instead, and SendBody's provider chooses its
  // source by this sign.
  int fd = -1;
  std::string text;
  // Where the body starts within the file or text. The provider's offsets count from here, so it
  // is nonzero only for a range.
  std::int64_t first = 0;
  std::vector<char> buffer;
  // Closing here also covers the early returns in ServeFile, which hands over the descriptor
  // before its first check on it.
  ~BodySource() {
    if (fd >= 0) close(fd);
  }
};

// httplib applies its own parse of the Range header to every response after the handler
// runs, without checking it against the body; this server answers ranges itself, so it
// empties that list first. The request object is the server's own, not a const one.
void ClearRanges(const httplib::Request& req) {
  const_cast<httplib::Request&>(req).ranges.clear();
}

// A topic becomes a file name under push/, so a slash or a leading dot must not pass: "news-1.2"
// is accepted, ".." and "a/b" are not. The lambda takes unsigned char because isalnum is undefined
// for negative values.
bool IsSafeName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '~';
  });
}

// True for hosts that mean "listen everywhere", which a client cannot use as a destination; an
// empty host counts as one.
bool IsWildcardHost(const std::string& host) {
  return host == "0.0.0.0" || host == "::" || host.empty();
}

// Lowercase digits without padding: 255 gives "ff" and 0 gives "0". A 64-bit value needs at most
// 16 digits, so the conversion cannot run out of buffer and ec needs no check.
std::string Hex(std::uint64_t value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  return std::string(buffer, end);
}

// Loops because pread may return less than asked. Returns false when the file ends before `size`
// bytes, in which case `out` already has its full length but only partly real content.
bool ReadWholeFile(int fd, std::int64_t size, std::string& out) {
  out.resize(static_cast<size_t>(size));
  std::int64_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, out.data() + done, static_cast<size_t>(size - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Compares weakly, ignoring a W/ prefix: the header `"a-1", W/"b-2"` matches the tag `"b-2"`.
// Splitting at each comma is enough because the tags built in ServeFile hold only hex digits,
// dashes and the letter c between their quotes.
bool EtagListMatches(const std::string& header, const std::string& etag) {
  if (header == "*") return true;
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(',', start);
    if (end == std::string::npos) end = header.size();
    std::string item = header.substr(start, end - start);
    // For a blank item the first erase removes everything, and the second then starts at npos + 1,
    // which is 0, so it is harmless on the empty string.
    item.erase(0, item.find_first_not_of(" \t"));
    item.erase(item.find_last_not_of(" \t") + 1);
    if (item.rfind("W/", 0) == 0) item.erase(0, 2);
    if (item == etag) return true;
    start = end + 1;
  }
  return false;
}

void SetText(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

// Bodies nested deeper than this are refused before they are parsed: the parser, the
// serializer and the destructor of a parsed value all recurse once per level.
constexpr int kMaxJsonDepth = 16;

// Whether `text` opens more than `limit` arrays or objects inside one another, counting
// only brackets outside strings.
bool NestedDeeperThan(std::string_view text, int limit) {
  // With a limit of 2, "[[1]]" reaches depth 2 and passes, while "[[[" returns true at the third
  // bracket.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so \" does not end the string. A backslash at the very end
        // just moves i past the size and ends the loop.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      // Stray closers can take the depth below zero; malformed text is left for the parser to
      // reject.
      --depth;
    }
  }
  return false;
}

// Checks a pushed message's members; returns the first problem, or an empty string.
std::string CheckMessage(const json& message) {
  if (!message.is_object()) return "the message must be a JSON object";
  // These members are optional, but one that is present must be a string, so an explicit null is
  // refused. Members not named in this function pass unchecked.
  for (const char* key : {"from", "link"}) {
    if (message.contains(key) && !message[key].is_string())
      return std::string(key) + " must be a string";
  }
  if (message.contains("notification")) {
    const json& n = message["notification"];
    if (!n.is_object()) return "notification must be an object";
    for (const char* key : {"title", "body"}) {
      if (n.contains(key) && !n[key].is_string())
        return std::string("notification.") + key + " must be a string";
    }
  }
  if (message.contains("data")) {
    const json& data = message["data"];
    if (!data.is_object()) return "data must be an object";
    for (const auto& [key, value] : data.items()) {
      // Numbers and booleans must arrive as text: {"level": 3} is refused with "data.level must be
      // a string", {"level": "3"} passes.
      if (!value.is_string()) return "data." + key + " must be a string";
    }
  }
  return {};
}

}  // namespace

struct ContentServer::Impl {
  ContentServerOptions options;
  std::string canonicalRoot;
  std::string host;
  int port = 0;
  std::string baseUrl;
  GuardedServer server;
  std::thread thread;
  // The listening socket, as the socket-options hook saw it before the bind.
  int listenSocket = -1;
  std::atomic<bool> stopping{false};
  // Stop can be called explicitly and again by the destructor; the second call then does nothing.
  std::once_flag stopOnce;

  // Guards only the pointer. The rules behind it are const, so FaultsFor copies the pointer and
  // evaluates the rules after unlocking.
  std::mutex faultsMutex;
  std::shared_ptr<const FaultRules> faults;
  std::mutex observerMutex;
  std::function<void(const ServedRequest&)> observer;
  // One lock for all topics, held from reading a store to renaming its replacement, so two pushes
  // cannot take the same id or lose each other's message.
  std::mutex pushMutex;
  std::mutex analyticsMutex;
  std::atomic<std::uint64_t> etagChanges{0};

  AppliedFaults FaultsFor(const std::string& path) {
    std::shared_ptr<const FaultRules> current;
    {
      std::lock_guard lock(faultsMutex);
      current = faults;
    }
    return current ? current->For(path) : AppliedFaults{};
  }

  // Sleeps in short steps so that Stop() never waits for an injected delay.
  void SleepUnlessStopping(Clock::time_point until) {
    // A deadline already past returns at once, and the 20 ms steps bound how long a raised
    // stopping flag goes unnoticed.
    while (!stopping && Clock::now() < until) {
      std::this_thread::sleep_for(
          std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(20)));
    }
  }

  std::string BaseUrlFor(const httplib::Request& req) const {
    if (!IsWildcardHost(options.host)) return baseUrl;
    std::string hostHeader = req.get_header_value("Host");
    // The header is spliced into JSON text, where a quote or backslash would break the document,
    // so any other character falls back to baseUrl.
    bool plain =
        !hostHeader.empty() &&
        std::all_of(hostHeader.begin(), hostHeader.end(), [](unsigned char c) {
          return std::isalnum(c) || c == '.' || c == ':' || c == '-' || c == '[' || c == ']';
        });
    return plain ? "http://" + hostHeader : baseUrl;
  }

  // Every body goes out through here, so throttling and dropped connections apply to
  // files and endpoint answers alike.
  void SendBody(const httplib::Request& req, httplib::Response& res,
                std::shared_ptr<BodySource> source, std::int64_t length,
                const std::string& contentType) {
    if (length == 0) {
      // A provider of no bytes would go out with neither a length nor chunks.
      res.set_content(std::string(), contentType);
      res.set_header("Content-Length", "0");
      return;
    }
    // Looked up once and captured by value, so a SetFaults call during the transfer does not
    // change a body already under way.
    const AppliedFaults faults = FaultsFor(req.path);
    const auto start = Clock::now();
    source->buffer.resize(kChunkBytes);
    // httplib calls the provider with the number of body bytes already sent until the length is
    // reached, and a false return aborts the response. The captured shared_ptr keeps the
    // descriptor or text alive until then.
    res.set_content_provider(
        static_cast<size_t>(length), contentType,
        [this, source, faults, start](size_t offset, size_t wanted, httplib::DataSink& sink) {
          if (stopping) return false;
          std::int64_t count =
              std::min<std::int64_t>(static_cast<std::int64_t>(wanted), kChunkBytes);
          if (faults.throttleBytesPerSecond > 0) {
            // Sends about a twentieth of a second's worth per call, so 20000 bytes per second goes
            // out in pieces of 1000. The minimum of 1 keeps very low rates moving.
            count = std::min<std::int64_t>(
                count, std::max<std::int64_t>(1, faults.throttleBytesPerSecond / 20));
          }
          if (faults.dropAfterBytes) {
            std::int64_t left = *faults.dropAfterBytes - static_cast<std::int64_t>(offset);
            if (left <= 0) return false;  // cuts the connection mid-body
            // Shortens the last chunk to end exactly on the limit. With a limit of 100000 and a
            // longer body, the chunks are 65536 and 34464 bytes, and the next call cuts the
            // connection. The count is in body bytes, so for a range it starts at the range.
            count = std::min(count, left);
          }
          if (faults.stallAfterBytes) {
            std::int64_t left = *faults.stallAfterBytes - static_cast<std::int64_t>(offset);
            if (left <= 0) {
              // Holds the connection with nothing on it until the client gives up.
              SleepUnlessStopping(Clock::now() + kStallSeconds);
              return false;
            }
            count = std::min(count, left);
          }
          const char* data = nullptr;
          if (source->fd >= 0) {
            ssize_t n;
            do {
              n = pread(source->fd, source->buffer.data(), static_cast<size_t>(count),
                        source->first + static_cast<off_t>(offset));
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return false;  // the file shrank under us
            // A short read is fine: only n bytes are written, and the next call continues from the
            // new offset.
            count = n;
            data = source->buffer.data();
          } else {
            data = source->text.data() + source->first + offset;
          }
          if (!sink.write(data, static_cast<size_t>(count))) return false;
          if (faults.throttleBytesPerSecond > 0) {
            auto sent = static_cast<double>(offset) + static_cast<double>(count);
            // Waits for the moment the total sent so far is due, measured from the start, so time
            // spent in writes is absorbed rather than added. At 20000 bytes per second, 40000
            // bytes sent means waking 2 seconds after the start.
            SleepUnlessStopping(
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                            sent / static_cast<double>(faults.throttleBytesPerSecond))));
          }
          return true;
        },
        [source](bool) {});
  }

  void SendText(const httplib::Request& req, httplib::Response& res, int status, std::string text,
                const std::string& contentType) {
    res.status = status;
    auto source = std::make_shared<BodySource>();
    source->text = std::move(text);
    // Measured before the source is moved away in the next call.
    auto length = static_cast<std::int64_t>(source->text.size());
    SendBody(req, res, std::move(source), length, contentType);
  }

  // Reads a library file by its path below the root, through the same checks as a request.
  std::optional<std::string> ReadLibraryFile(const std::string& relative) {
    auto path = ResolveInsideRoot(canonicalRoot, "/" + relative);
    if (!path) return std::nullopt;
    return ReadJsonFile(*path);
  }

  // A regular file of at most kMaxJsonBytes, whole.
  static std::optional<std::string> ReadJsonFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    std::string text;
    bool ok =
        fstat(fd, &st) == 0 && st.st_size <= kMaxJsonBytes && ReadWholeFile(fd, st.st_size, text);
    close(fd);
    if (!ok) return std::nullopt;
    return text;
  }

  // A topic's message store: absent when there is none yet, an Error when it is there but
  // cannot be read (too large, unreadable, not a JSON array). Called under pushMutex.
  std::optional<Result<json>> ReadPushStore(const std::string& topic) {
    const std::string relative = "push/" + topic + ".json";
    std::optional<std::string> text;
    struct stat st;
    if (const std::string kept = options.pushFolder + "/" + topic + ".json";
        !options.pushFolder.empty() && stat(kept.c_str(), &st) == 0) {
      text = ReadJsonFile(kept);
    } else {
      auto path = ResolveInsideRoot(canonicalRoot, "/" + relative);
      if (!path) return std::nullopt;
      if (stat(path->c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
      text = ReadLibraryFile(relative);
    }
    if (!text) return Result<json>(Error{relative + " cannot be read"});
    if (NestedDeeperThan(*text, kMaxJsonDepth))
      return Result<json>(Error{relative + " is nested too deeply"});
    json messages = json::parse(*text, nullptr, false);
    if (!messages.is_array()) return Result<json>(Error{relative + " is not a JSON array"});
    return Result<json>(std::move(messages));
  }

  // Where a topic's messages are written: the push folder when one is set, else the library's.
  std::optional<std::string> PushPathFor(const std::string& topic) {
    if (options.pushFolder.empty()) return WritablePath("push", topic + ".json");
    std::error_code ec;
    std::filesystem::create_directories(options.pushFolder, ec);
    return options.pushFolder + "/" + topic + ".json";
  }

  // A path below the root to write to; its folder is created and must resolve inside.
  std::optional<std::string> WritablePath(const std::string& folder, const std::string& name) {
    std::error_code ec;
    // The error code is not examined, since a folder that could not be created makes realpath fail
    // below.
    std::filesystem::create_directories(canonicalRoot + "/" + folder, ec);
    char resolved[PATH_MAX];
    if (realpath((canonicalRoot + "/" + folder).c_str(), resolved) == nullptr) return std::nullopt;
    std::string real(resolved);
    // The slash in the prefix matters: without it, a sibling such as /srv/content-old would pass
    // for the root /srv/content. A folder that is a symlink leading outside is refused here too.
    if (real.rfind(canonicalRoot + "/", 0) != 0) return std::nullopt;
    return real + "/" + name;
  }

  // Conditional headers are settled before the range, so an unchanged file gives 304 even when a
  // Range header is present. Also called from OnError, so each path through it must set its own
  // status.
  void ServeFile(const httplib::Request& req, httplib::Response& res) {
    ClearRanges(req);
    auto path = ResolveInsideRoot(canonicalRoot, req.path);
    if (!path) return SetText(res, 404, "not found");
    int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SetText(res, 404, "not found");
    auto source = std::make_shared<BodySource>();
    source->fd = fd;
    struct stat st;
    // Opening a folder read-only succeeds, so the type is checked on the open descriptor.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return SetText(res, 404, "not found");

    const std::string contentType = ContentTypeFor(*path);
    const std::string base = BaseUrlFor(req);
    std::int64_t size = st.st_size;
    // Nanoseconds let two edits within the same second produce different tags, which the
    // Last-Modified date cannot do.
    std::uint64_t mtimeNs = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                            static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    std::string etag = Hex(static_cast<std::uint64_t>(size)) + "-" + Hex(mtimeNs);
    // Substitution changes the length, so it must come before any use of size for ranges and
    // headers. The tag above still uses the size on disk.
    if (contentType == "application/json" && size <= kMaxJsonBytes) {
      if (!ReadWholeFile(fd, size, source->text)) return SetText(res, 500, "read error");
      source->text = ReplaceBaseUrl(std::move(source->text), base);
      close(source->fd);
      // Sends the provider to text and keeps the destructor from closing the descriptor a second
      // time.
      source->fd = -1;
      size = static_cast<std::int64_t>(source->text.size());
      // The same file yields different bytes for different base URLs, so the URL is part of the
      // tag; otherwise a client switching host could get a 304 for a body with the old links.
      etag += "-" + Hex(std::hash<std::string>{}(base));
    }
    const AppliedFaults faults = FaultsFor(req.path);
    // The counter grows with each such request, so a tag from an earlier answer of this server no
    // longer matches in If-None-Match or If-Range.
    if (faults.changeEtag) etag += "-c" + Hex(++etagChanges);
    etag = "\"" + etag + "\"";
    const std::string lastModified = HttpDate(st.st_mtim.tv_sec);
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", lastModified);
    res.set_header("Accept-Ranges", "bytes");

    // When If-None-Match is present, If-Modified-Since is ignored even if no tag matched. Dates
    // are compared in whole seconds, as HTTP dates carry no fraction.
    if (req.has_header("If-None-Match")) {
      if (EtagListMatches(req.get_header_value("If-None-Match"), etag)) {
        res.status = 304;
        return;
      }
    } else if (auto since = ParseHttpDate(req.get_header_value("If-Modified-Since"));
               since && st.st_mtim.tv_sec <= *since) {
      res.status = 304;
      return;
    }

    RangeRequest range;
    if (req.has_header("Range") && !faults.ignoreRange) {
      // A range is only valid against the representation the client already holds.
      std::string ifRange = req.get_header_value("If-Range");
      // Needs the exact tag or date string sent earlier. On a mismatch the Range header is not
      // parsed, so a resuming client does not join bytes of two different versions.
      if (ifRange.empty() || ifRange == etag || ifRange == lastModified) {
        range = ParseRangeHeader(req.get_header_value("Range"), size);
      }
    }
    switch (range.kind) {
      case RangeKind::Unsatisfiable:
        res.status = 416;
        // The star form carries no range, only the current size, so the client can correct its
        // request.
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
      case RangeKind::Satisfiable: {
        const ByteRange& r = range.range;
        res.status = 206;
        // The last position is inclusive: 500 bytes from offset 500 of a 1000-byte body give
        // "bytes 500-999/1000".
        res.set_header("Content-Range", "bytes " + std::to_string(r.first) + "-" +
                                            std::to_string(r.first + r.length - 1) + "/" +
                                            std::to_string(size));
        source->first = r.first;
        return SendBody(req, res, std::move(source), r.length, contentType);
      }
      case RangeKind::None:
        res.status = 200;
        return SendBody(req, res, std::move(source), size, contentType);
    }
  }

  void ServeConfig(const httplib::Request& req, httplib::Response& res) {
    auto text = ReadLibraryFile("remote-config.json");
    if (!text) return SetText(res, 404, "no remote-config.json in the content root");
    std::string replaced = ReplaceBaseUrl(std::move(*text), BaseUrlFor(req));
    // Parsed only to check it; the substituted text itself is sent, so its formatting and key
    // order survive.
    json doc = json::parse(replaced, nullptr, false);
    if (!doc.is_object()) return SetText(res, 500, "remote-config.json is not a JSON object");
    res.set_header("Cache-Control", "no-store");
    SendText(req, res, 200, std::move(replaced), "application/json");
  }

  // Having no ad to show is a 204, whether the file, the unit, its image or the format is missing;
  // a file that is not a JSON object is a 500.
  void ServeAdUnit(const httplib::Request& req, httplib::Response& res) {
    // The pattern lets slashes into the unit name, which is fine because it serves only as a key
    // in the document, not as a path.
    const std::string unit = req.matches[1];
    const std::string format = req.get_param_value("format");
    if (format != "interstitial" && format != "banner") {
      return SetText(res, 400, "format must be interstitial or banner");
    }
    res.set_header("Cache-Control", "no-store");
    auto text = ReadLibraryFile("ads/house-ads.json");
    if (!text) {
      res.status = 204;
      return;
    }
    json doc = json::parse(ReplaceBaseUrl(std::move(*text), BaseUrlFor(req)), nullptr, false);
    if (!doc.is_object()) return SetText(res, 500, "ads/house-ads.json is not a JSON object");
    auto entry = doc.find(unit);
    bool fills = entry != doc.end() && entry->is_object() && entry->contains("image") &&
                 (*entry)["image"].is_string() && !(*entry)["image"].get<std::string>().empty();
    // An entry without "formats" fills every accepted format. With ["banner"] only banner requests
    // fill, and a value that is not an array fills none.
    if (fills && entry->contains("formats")) {
      const json& formats = (*entry)["formats"];
      fills = formats.is_array() &&
              std::find(formats.begin(), formats.end(), json(format)) != formats.end();
    }
    if (!fills) {
      res.status = 204;
      return;
    }
    json answer = {{"image", (*entry)["image"]}, {"click", entry->value("click", std::string())}};
    SendText(req, res, 200, answer.dump(), "application/json");
  }

  void ServePushMessages(const httplib::Request& req, httplib::Response& res) {
    const std::string topic = req.matches[1];
    if (!IsSafeName(topic)) return SetText(res, 404, "no such topic");
    // AddPushMessage numbers from 1, so without the parameter all messages it stored are returned.
    std::int64_t after = 0;
    if (req.has_param("after")) {
      const std::string text = req.get_param_value("after");
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), after);
      // The whole text must be consumed: "12x" stops early and is refused, as are an empty value,
      // one that overflows and a negative one.
      if (ec != std::errc() || end != text.data() + text.size() || after < 0) {
        return SetText(res, 400, "after must be a message id");
      }
    }
    json messages = json::array();
    {
      std::lock_guard lock(pushMutex);
      // Two layers: an empty optional means no store yet and leads to an empty array, while a
      // Result holding an error becomes a 500.
      if (auto store = ReadPushStore(topic)) {
        if (!*store) return SetText(res, 500, store->message());
        messages = std::move(**store);
      }
    }
    json answer = json::array();
    for (const auto& message : messages) {
      // Elements without an integer id are skipped, which also guarantees that the sort below can
      // read an id from each one.
      if (message.is_object() && message.contains("id") && message["id"].is_number_integer() &&
          message["id"].get<std::int64_t>() > after) {
        answer.push_back(message);
      }
    }
    // Stable, so messages with the same id keep their order in the store.
    std::stable_sort(answer.begin(), answer.end(), [](const json& a, const json& b) {
      return a["id"].get<std::int64_t>() < b["id"].get<std::int64_t>();
    });
    res.set_header("Cache-Control", "no-store");
    // The base URL is filled in on the way out, not when a message is stored, so each reader gets
    // links for the host it used.
    SendText(req, res, 200, ReplaceBaseUrl(answer.dump(), BaseUrlFor(req)), "application/json");
  }

  void AddPushMessage(const httplib::Request& req, httplib::Response& res) {
    const std::string topic = req.matches[1];
    if (!IsSafeName(topic)) return SetText(res, 404, "no such topic");
    if (NestedDeeperThan(req.body, kMaxJsonDepth))
      return SetText(res, 400, "the body is nested too deeply");
    json message = json::parse(req.body, nullptr, false);
    if (message.is_discarded()) return SetText(res, 400, "the body is not JSON");
    if (auto problem = CheckMessage(message); !problem.empty()) return SetText(res, 400, problem);

    std::lock_guard lock(pushMutex);
    json messages = json::array();
    // A store that is there but cannot be read is never replaced: its messages would be lost.
    if (auto store = ReadPushStore(topic)) {
      if (!*store) return SetText(res, 500, store->message());
      messages = std::move(**store);
    }
    std::int64_t id = 0;
    for (const auto& m : messages) {
      if (m.is_object() && m.contains("id") && m["id"].is_number_integer())
        id = std::max(id, m["id"].get<std::int64_t>());
    }
    message["id"] = ++id;
    messages.push_back(message);
    auto path = PushPathFor(topic);
    if (!path) return SetText(res, 500, "cannot write push messages");
    // Written beside the file and renamed, so a reader never sees half a document.
    const std::string temp = *path + ".tmp";
    {
      std::FILE* f = std::fopen(temp.c_str(), "wb");
      if (f == nullptr) return SetText(res, 500, "cannot write push messages");
      std::string text = messages.dump() + "\n";
      bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      ok = std::fclose(f) == 0 && ok;
      if (!ok || std::rename(temp.c_str(), path->c_str()) != 0) {
        std::remove(temp.c_str());
        return SetText(res, 500, "cannot write push messages");
      }
    }
    SendText(req, res, 201, json{{"id", id}}.dump(), "application/json");
  }

  // Events are collected and checked before the file is touched, so one bad line refuses the whole
  // batch with nothing written.
  void AddAnalytics(const httplib::Request& req, httplib::Response& res) {
    // A batch is one JSON value (an array holds one event per element) or JSON lines.
    if (NestedDeeperThan(req.body, kMaxJsonDepth))
      return SetText(res, 400, "the batch is nested too deeply");
    std::vector<std::string> lines;
    // Tried as a whole first, so one object spread over several lines counts as a single event.
    // Two objects on separate lines fail here and go to the line loop.
    json whole = json::parse(req.body, nullptr, false);
    if (!whole.is_discarded()) {
      if (whole.is_array()) {
        for (const auto& event : whole)
          lines.push_back(event.dump());
      } else {
        lines.push_back(whole.dump());
      }
    } else {
      size_t start = 0;
      while (start < req.body.size()) {
        size_t end = req.body.find('\n', start);
        if (end == std::string::npos) end = req.body.size();
        std::string line = req.body.substr(start, end - start);
        // Moved on before the blank-line check, so that its continue cannot repeat the same line.
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        json event = json::parse(line, nullptr, false);
        if (event.is_discarded())
          return SetText(res, 400, "the batch is neither JSON nor JSON lines");
        // Serializing again puts the event on one line, with line breaks inside strings escaped,
        // so the file keeps one event per line.
        lines.push_back(event.dump());
      }
    }
    // Reached by an empty or blank body and also by an empty array.
    if (lines.empty()) return SetText(res, 400, "the batch is empty");
    std::string text;
    for (const auto& line : lines)
      text += line + "\n";

    std::lock_guard lock(analyticsMutex);
    // Errors are left to the open below. A bare file name has an empty parent path, for which
    // there is nothing to create.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(options.analyticsFile).parent_path(),
                                        ec);
    int fd = open(options.analyticsFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return SetText(res, 500, "cannot open the analytics file");
    // The batch goes out in one write under the lock, so lines of different requests do not mix; a
    // short write counts as failure.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!ok) return SetText(res, 500, "cannot write the analytics file");
    res.status = 204;
  }

  // httplib calls this for responses with a status of 400 or above, those set by handlers
  // included. A 416 from ServeFile carries Content-Range and is left as it is.
  void OnError(const httplib::Request& req, httplib::Response& res) {
    ClearRanges(req);
    // httplib answers a Range header it cannot parse ("items=0-5", "bytes=9-1") with 416
    // before any handler runs. HTTP says to ignore such a header, so serve the file.
    if (res.status == 416 && !res.has_header("Content-Range") &&
        ResolveInsideRoot(canonicalRoot, req.path)) {
      // Drops what the failed answer had set, so that none of it mixes with the headers and body
      // ServeFile sets.
      res.headers.clear();
      res.body.clear();
      res.reason.clear();
      ServeFile(req, res);
    }
  }

  void Routes() {
    server.new_task_queue = [] { return new ElasticPool(kKeptWorkers, kMostWorkers); };
    server.SetReadLimits({options.maxRequestHeadBytes, options.requestReadSeconds});
    server.set_payload_max_length(kMaxRequestBody);
    // httplib's default also sets SO_REUSEPORT, which lets a second server share a busy
    // port silently; keep only SO_REUSEADDR so a taken port is an error.
    // Small responses on a kept-alive connection must not wait for the client's delayed
    // acknowledgement of the headers: no Nagle (accepted sockets inherit it).
    server.set_tcp_nodelay(true);
    server.set_socket_options([this](socket_t sock) {
      listenSocket = sock;
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      const AppliedFaults faults = FaultsFor(req.path);
      if (faults.latencyMs > 0)
        SleepUnlessStopping(Clock::now() + std::chrono::milliseconds(faults.latencyMs));
      if (faults.failStatus == 0) return httplib::Server::HandlerResponse::Unhandled;
      ClearRanges(req);
      SetText(res, faults.failStatus, "injected failure");
      return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& req, httplib::Response& res) {
          OnError(req, res);
          return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      std::function<void(const ServedRequest&)> current;
      {
        std::lock_guard lock(observerMutex);
        current = observer;
      }
      if (current) current(ServedRequest{req.method, req.path, req.target, res.status});
    });
    using Req = const httplib::Request&;
    using Res = httplib::Response&;
    server.Get("/config", [this](Req req, Res res) { ServeConfig(req, res); });
    server.Get(R"(/ads/units/(.+))", [this](Req req, Res res) { ServeAdUnit(req, res); });
    server.Get(R"(/push/topics/([^/]+)/messages)",
               [this](Req req, Res res) { ServePushMessages(req, res); });
    server.Post(R"(/push/topics/([^/]+)/messages)",
                [this](Req req, Res res) { AddPushMessage(req, res); });
    server.Post("/analytics", [this](Req req, Res res) { AddAnalytics(req, res); });
    server.Get(R"(/.*)", [this](Req req, Res res) { ServeFile(req, res); });
  }
};

Result<std::unique_ptr<ContentServer>> ContentServer::Start(ContentServerOptions options) {
  auto impl = std::make_unique<Impl>();
  char resolved[PATH_MAX];
  if (options.root.empty() || realpath(options.root.c_str(), resolved) == nullptr) {
    return Error{"content root not found: " + options.root};
  }
  if (!std::filesystem::is_directory(resolved))
    return Error{"content root is not a folder: " + options.root};
  impl->canonicalRoot = resolved;
  if (options.analyticsFile.empty())
    options.analyticsFile = impl->canonicalRoot + "/analytics/received.jsonl";
  impl->faults = std::make_shared<const FaultRules>(options.faults);
  impl->options = std::move(options);
  impl->Routes();

  const std::string& host = impl->options.host;
  int port = impl->options.port;
  if (port < 0 || port > 65535) return Error{"port out of range: " + std::to_string(port)};
  if (port == 0) {
    port = impl->server.bind_to_any_port(host);
    if (port < 0) return Error{"cannot listen on " + host};
  } else if (!impl->server.bind_to_port(host, port)) {
    return Error{"cannot listen on " + host + ":" + std::to_string(port)};
  }
  // httplib listens with a backlog of 5: a burst of connections while the accept thread
  // waits for a core overflows it, and each dropped connection attempt costs its client a
  // second. Listening again on the bound socket only raises the backlog.
  if (impl->listenSocket >= 0) ::listen(impl->listenSocket, kListenBacklog);
  impl->host = host;
  impl->port = port;
  const std::string urlHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  impl->baseUrl = "http://" + (IsWildcardHost(host) ? std::string("127.0.0.1") : urlHost) + ":" +
                  std::to_string(port);
  Impl* raw = impl.get();
  // The "serve-" names tell the server's threads from the app's when the demo runs it inside.
  impl->thread = std::thread([raw] {
    NameThisThread("serve-listen");
    raw->server.listen_after_bind();
  });
  // Stop() is a no-op until the loop runs, so wait for it (it starts at once).
  while (!impl->server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::unique_ptr<ContentServer>(new ContentServer(std::move(impl)));
}

ContentServer::ContentServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ContentServer::~ContentServer() {
  Stop();
}

// A concurrent second caller waits until the first has finished. It must not be called from a
// request observer, as the join would wait for the worker running that observer.
void ContentServer::Stop() {
  std::call_once(impl_->stopOnce, [this] {
    // Raised before the server is stopped, so that handlers in a delay, stall or transfer finish
    // soon and the join does not wait for them at length.
    impl_->stopping = true;
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
  });
}

const std::string& ContentServer::host() const {
  return impl_->host;
}

int ContentServer::port() const {
  return impl_->port;
}

const std::string& ContentServer::baseUrl() const {
  return impl_->baseUrl;
}

void ContentServer::SetFaults(FaultRules faults) {
  // Built before taking the lock, so requests wait only for a pointer swap and each lookup sees
  // either the old rules or the new ones in full.
  auto next = std::make_shared<const FaultRules>(std::move(faults));
  std::lock_guard lock(impl_->faultsMutex);
  impl_->faults = std::move(next);
}

void ContentServer::SetRequestObserver(std::function<void(const ServedRequest&)> observer) {
  std::lock_guard lock(impl_->observerMutex);
  // An empty function turns observing off. A request that copied the previous observer may still
  // call it after this returns.
  impl_->observer = std::move(observer);
}

}  // namespace lumora

// ContentServer: the loopback HTTP server for development, demos and tests. It serves the
// files of a content root (streamed from disk in chunks, with Range, ETag and
// Last-Modified; "{{BASE_URL}}" in .json files replaced with its own address) and answers
// the remote-service endpoints from files under the root:
//
//   GET  /config?...                        remote-config.json, a JSON object of settings
//   GET  /ads/units/<unit id>?format=F      ads/house-ads.json maps unit ids to
//                                           {"image": URL, "click": URL}; 204 for no fill
//   GET  /push/topics/<topic>/messages?after=N
//                                           push/<topic>.json, a JSON array of messages
//                                           with integer "id"; answers those with id > N
//   POST /push/topics/<topic>/messages      adds one message, answering {"id": N}
//   POST /analytics                         a JSON value, array or JSON lines; appended
//                                           one event per line to the analytics file
//
// Thread: Start() returns once the socket accepts connections; requests are served on
// the server's own worker threads. Every public method may be called from any thread.
// Lifecycle: the destructor stops the server and joins its threads; running responses
// are cut short. Errors: Start() returns an Error with a message; requests never throw.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "contentserver/FaultRules.h"
#include "platform/core/Result.h"

namespace lumora {

struct ContentServerOptions {
  std::string root;
  std::string host = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  // Where POST /analytics appends; empty means <root>/analytics/received.jsonl.
  std::string analyticsFile;
  // Where POST /push/topics/<topic>/messages keeps a topic's messages (<topic>.json);
  // empty means <root>/push. A topic not yet there starts from the library's own
  // push/<topic>.json, which is then only read.
  std::string pushFolder;
  FaultRules faults;
  // A client may send at most this much request line and headers, and must have sent a
  // whole request within this time, or its connection is closed.
  std::size_t maxRequestHeadBytes = 64 * 1024;
  double requestReadSeconds = 10;
};

// One served request, for logs and tests that check what a client asked for.
struct ServedRequest {
  std::string method;
  std::string path;    // decoded, without the query
  std::string target;  // as sent, with the query
  int status = 0;
};

class ContentServer {
 public:
  static Result<std::unique_ptr<ContentServer>> Start(ContentServerOptions options);
  ~ContentServer();

  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Stops accepting, cuts running responses and joins the threads. Idempotent.
  void Stop();

  const std::string& host() const;
  int port() const;
  // "http://HOST:PORT", the text that replaces "{{BASE_URL}}".
  const std::string& baseUrl() const;

  // Replaces the fault rules for requests that arrive from now on.
  void SetFaults(FaultRules faults);
  // Called on a server thread after each response; keep it quick.
  void SetRequestObserver(std::function<void(const ServedRequest&)> observer);

 private:
  struct Impl;
  explicit ContentServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumora

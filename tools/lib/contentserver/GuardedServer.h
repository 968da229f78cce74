// GuardedServer: cpp-httplib's server with bounds on what a client may make it hold while it
// reads a request: at most `maxHeadBytes` of request line and headers, and at most
// `readSeconds` to read a whole request (head and body). A client over either bound gets
// its connection closed; the worker it held is free again for everyone else. Without
// these, one endless header line fills memory and a few clients sending a line a second
// hold every worker.
//
// Thread: as httplib::Server; the limits are set before listening and read by workers.
#pragma once

#include <httplib.h>

#include <cstddef>

namespace lumora {

struct RequestReadLimits {
  std::size_t maxHeadBytes = 64 * 1024;
  double readSeconds = 10;
};

class GuardedServer : public httplib::Server {
 public:
  void SetReadLimits(RequestReadLimits limits) { limits_ = limits; }

 private:
  // Replaces httplib's connection loop: the same keep-alive rules, over a stream that
  // enforces the limits.
  bool process_and_close_socket(socket_t sock) override;

  RequestReadLimits limits_;
};

}  // namespace lumora

#include "contentserver/GuardedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/core/NumberRange.h"

namespace lumora {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `sock` is ready for `events` or `until` passes; false on time-out or error.
bool WaitFor(socket_t sock, short events, Clock::time_point until) {
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{sock, events, 0};
    const int n = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 100000)));
    if (n > 0) return (fd.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

void AddressOf(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int rc = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                      : getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  if (rc != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& in = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
    port = ntohs(in.sin6_port);
  }
  ip = text;
}

// One connection's stream. Reads of a request share one deadline, and the bytes before the
// blank line that ends the head are counted against the head cap.
class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(socket_t sock, const RequestReadLimits& limits, time_t writeSeconds)
      : sock_(sock), limits_(limits), writeTimeout_(std::chrono::seconds(writeSeconds)) {}

  // A new request starts: a fresh deadline and head count.
  void StartRequest() {
    deadline_ = Clock::now() + SecondsToDuration(limits_.readSeconds);
    headBytes_ = 0;
    inHead_ = true;
    tail_ = 0;
  }

  bool is_readable() const override { return WaitFor(sock_, POLLIN, deadline_); }
  bool is_writable() const override {
    return WaitFor(sock_, POLLOUT, Clock::now() + writeTimeout_);
  }

  ssize_t read(char* ptr, size_t size) override {
    if (inHead_)
      size = std::min(size, limits_.maxHeadBytes + 1 - std::min(headBytes_, limits_.maxHeadBytes));
    if (size == 0 || !is_readable()) return -1;
    ssize_t n;
    do {
      n = ::recv(sock_, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0 && inHead_) CountHead(ptr, static_cast<size_t>(n));
    if (inHead_ && headBytes_ > limits_.maxHeadBytes) return -1;
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
      n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(sock_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(sock_, false, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // Follows the bytes until "\r\n\r\n" (or "\n\n") ends the head.
  void CountHead(const char* data, size_t n) {
    for (size_t i = 0; i < n && inHead_; ++i) {
      ++headBytes_;
      const char c = data[i];
      if (c == '\n') {
        if (tail_ == 1) inHead_ = false;  // the line just ended was empty
        tail_ = 1;
      } else if (c != '\r') {
        tail_ = 0;
      }
    }
  }

  socket_t sock_;
  RequestReadLimits limits_;
  std::chrono::seconds writeTimeout_;
  Clock::time_point deadline_ = Clock::now();
  size_t headBytes_ = 0;
  bool inHead_ = true;
  int tail_ = 0;  // 1 right after a line ended
};

}  // namespace

bool GuardedServer::process_and_close_socket(socket_t sock) {
  GuardedStream stream(sock, limits_, write_timeout_sec_);
  bool ok = false;
  // NOTE: is_running() stays true until every worker has finished, so a stopping server is
  // told by its closed listening socket, as httplib's own loop does.
  const auto accepting = [this] { return svr_sock_ != INVALID_SOCKET; };
  for (size_t count = keep_alive_max_count_; count > 0 && accepting(); --count) {
    // A kept-alive connection waits for its next request in short steps, so a stopping
    // server never waits for it.
    const auto idleUntil = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    bool readable = false;
    while (accepting() && Clock::now() < idleUntil) {
      if (WaitFor(sock, POLLIN,
                  std::min(idleUntil, Clock::now() + std::chrono::milliseconds(100)))) {
        readable = true;
        break;
      }
    }
    if (!readable) break;
    stream.StartRequest();
    bool closed = false;
    ok = process_request(stream, count == 1 || !accepting(), closed, nullptr);
    if (!ok || closed) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace lumora

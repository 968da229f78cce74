// The network thread ("http-net"): drives libcurl's multi handle from its socket events,
// starts waiting requests as handles free up, decides where each body goes, and hands
// finished transfers to the sync workers or straight back to the main thread.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <sstream>

#include "platform/core/Ascii.h"
#include "platform/core/NumberRange.h"
#include "platform/core/ThreadName.h"
#include "platform/services/http/HttpClientCore.h"
#include "platform/services/http/HttpPolicy.h"

namespace lumora {

using namespace http_internal;

namespace {

// The result is a view into the caller's characters, so it is valid only as long as they are. Text
// of nothing but white space comes back empty.
std::string_view Trimmed(std::string_view text) {
  // isspace is undefined for a negative char, so bytes above 127 are converted first.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// "bytes FIRST-LAST/TOTAL"; absent for anything else (a "*" total included).
std::optional<std::pair<std::uint64_t, std::uint64_t>> ParseContentRange(std::string_view text) {
  // For "bytes 100-199/200" the text left after the prefix is "100-199/200", with the dash at 3
  // and the slash at 7, and the result is (100, 200). LAST is not part of the result; Decide
  // compares only the start and the total.
  text = Trimmed(text);
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  const size_t dash = text.find('-');
  const size_t slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
    return std::nullopt;
  std::uint64_t first = 0, total = 0;
  auto a = std::from_chars(text.data(), text.data() + dash, first);
  auto b = std::from_chars(text.data() + slash + 1, text.data() + text.size(), total);
  // Both numbers must fill their whole field, so "10x-19/20" and a "*" total are refused rather
  // than read in part.
  if (a.ec != std::errc() || a.ptr != text.data() + dash || b.ec != std::errc() ||
      b.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return std::make_pair(first, total);
}

// Whether a Content-Range ("bytes 0-99/100") is the whole file.
bool CoversWholeFile(std::string_view text) {
  // "bytes 0-99/100" passes because 99 + 1 is 100; "bytes 0-49/100" starts at zero but stops
  // short, and fails.
  text = Trimmed(text);
  if (!text.starts_with("bytes 0-")) return false;
  text.remove_prefix(8);
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  std::uint64_t last = 0, total = 0;
  auto a = std::from_chars(text.data(), text.data() + slash, last);
  auto b = std::from_chars(text.data() + slash + 1, text.data() + text.size(), total);
  return a.ec == std::errc() && a.ptr == text.data() + slash && b.ec == std::errc() &&
         b.ptr == text.data() + text.size() && last + 1 == total;
}

// Seconds, or an HTTP date; absent when neither.
std::optional<double> ParseRetryAfter(std::string_view text) {
  // "120" gives 120.0. Anything that is not entirely digits, such as "1.5" or "-5", falls through
  // to the date form and is absent if that fails too.
  text = Trimmed(text);
  std::uint64_t seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec == std::errc() && end == text.data() + text.size()) return static_cast<double>(seconds);
  std::tm tm{};
  // strptime needs a terminated string, which a view does not promise.
  const std::string copy(text);
  const char* parsed = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (parsed == nullptr || *parsed != '\0') return std::nullopt;
  // The header's date is in GMT, so timegm is used; mktime would shift the wait by the local time
  // zone. A date already past gives 0, meaning no wait, which differs from an absent value.
  const double wait = std::difftime(timegm(&tm), std::time(nullptr));
  return wait > 0 ? wait : 0.0;
}

// Finish sets mayRetry from this. Any other error status, such as 404, counts as final because the
// same request would most likely get the same answer.
bool IsTransientStatus(long status) {
  return status == 408 || status == 429 || status >= 500;
}

// The codes curl reports when our own callbacks stop a transfer (write error, aborted by callback)
// fall under the default, so those ends are not retryable here. Finish marks a stall as retryable
// by itself.
bool IsTransientTransport(int code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

// Checked as the transfer moves, on the network thread; true, with limitError set, ends it.
bool OverLimits(HttpRequest::Transfer& t, curl_off_t announced) {
  // Only OnProgress calls this, so the deadline runs from the first progress call of the request.
  // ResetForRestart leaves movingSince alone, so a restarted request does not get a fresh
  // deadline.
  const auto now = std::chrono::steady_clock::now();
  if (!t.movingSince) t.movingSince = now;
  // curl passes 0 while the length is unknown; such a body is caught by the running count in
  // OnBody instead. A limit of 0 means no limit.
  if (t.limits.maxBodyBytes > 0 && announced > 0 &&
      static_cast<std::uint64_t>(announced) > t.limits.maxBodyBytes) {
    t.limitError = "the answer announces " + std::to_string(announced) +
                   " bytes, over the limit of " + std::to_string(t.limits.maxBodyBytes);
    return true;
  }
  if (t.limits.deadlineSeconds > 0 &&
      now - *t.movingSince > SecondsToDuration(t.limits.deadlineSeconds)) {
    std::ostringstream text;
    text << "timed out: no whole answer within " << t.limits.deadlineSeconds << " s";
    t.limitError = text.str();
    return true;
  }
  return false;
}

}  // namespace

// Each round takes over new requests and aborts, fills the free transfer slots, lets curl move
// data, finishes what ended and then sleeps in poll. The callbacks OnHeader, OnBody and OnProgress
// run inside curl_multi_perform on this same thread, so they can use a Transfer without a lock.
void HttpClient::Core::RunNetwork() {
  NameThisThread("http-net");
  for (;;) {
    // Workers that ended for want of work are joined here too, not only by the next start.
    if (workersEnded.load(std::memory_order_relaxed)) {
      std::unique_lock lock(syncMutex);
      ReapEndedWorkers(lock);
    }
    std::vector<RequestPtr> aborting;
    {
      // New requests and aborts are taken under one lock, so an abort for a request that has only
      // just arrived finds it in pending below. The lock is released before any work, as Post
      // takes the same mutex.
      std::lock_guard lock(mutex);
      if (stopping) break;
      while (!incoming.empty()) {
        pending.push_back(std::move(incoming.front()));
        incoming.pop_front();
      }
      aborting.swap(aborts);
    }
    for (const RequestPtr& request : aborting) {
      // A request in neither list has already left this thread's hands, and its abort is dropped
      // here.
      if (auto it = std::find(active.begin(), active.end(), request); it != active.end()) {
        Detach(*request);
        CloseFile(*request, /*keepPartial=*/false);
        active.erase(it);
        Post(request);
      } else if (auto p = std::find(pending.begin(), pending.end(), request); p != pending.end()) {
        pending.erase(p);
        Post(request);
      }
    }
    // Activate may post a failed request without adding it to active, so the loop tests the size
    // again each time instead of counting starts.
    while (static_cast<int>(active.size()) < kMaxActiveTransfers && !pending.empty()) {
      RequestPtr next = std::move(pending.front());
      pending.pop_front();
      Activate(next);
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      HttpRequest* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
      auto it = std::find_if(active.begin(), active.end(),
                             [raw](const RequestPtr& r) { return r.get() == raw; });
      if (it == active.end()) continue;
      // This copy keeps the request alive once it is erased from active. The erase comes first
      // because Finish may put the request back in pending.
      RequestPtr request = *it;
      active.erase(it);
      // The result is read before Finish runs. Finish removes the handle from the multi, after
      // which msg must not be used.
      Finish(request, msg->data.result);
    }
    const bool moreToStart =
        !pending.empty() && static_cast<int>(active.size()) < kMaxActiveTransfers;
    // With a free slot and a waiting request, for instance after a Requeue, poll returns at once
    // so the next round can start it. Otherwise it sleeps for at most a second, unless a socket, a
    // curl timer or Wake ends it sooner.
    curl_multi_poll(multi, nullptr, 0, moreToStart ? 0 : 1000, nullptr);
  }
  // Stopping: nothing more is delivered; a described partial file stays for a resume.
  for (const RequestPtr& request : active) {
    // The handle goes first, so that no callback can reach a file that is already closed.
    Detach(*request);
    CloseFile(*request, request->transfer_->keepPartial && !request->abortRequested_);
  }
  active.clear();
  pending.clear();
}

// Opens the target file, sets up the curl handle and moves the request into active. Every early
// return posts the request, so a start that fails is still delivered.
void HttpClient::Core::Activate(const RequestPtr& request) {
  HttpRequest& r = *request;
  HttpRequest::Transfer& t = *r.transfer_;
  if (r.abortRequested_) {
    Post(request);
    return;
  }
  if (r.kind_ == DownloadKind::File) {
    Result<files::AtomicFileWriter> writer = Error{""};
    if (r.options_.resumable) {
      const std::string partial = http::PartialPathOf(r.filePath_);
      auto validator = http::ReadPartialValidator(r.filePath_);
      auto size = files::FileSize(partial);
      // Resuming needs a readable description and a size strictly between nothing and the whole.
      // With 400,000 of 1,000,000 bytes on disk the request asks for "bytes=400000-"; a partial
      // file of 1,000,000 or more leaves nothing to ask for and is removed.
      if (validator && size && *size > 0 && *size < validator->length) {
        t.offsetAsked = *size;
        t.validator = *validator;
      } else {
        http::RemovePartial(r.filePath_);
      }
      writer = files::AtomicFileWriter::OpenPartial(r.filePath_, partial, t.offsetAsked);
      // If the partial file cannot be opened at its offset, it is dropped and the download starts
      // from zero. offsetAsked must be cleared too, or the Range header would still ask for the
      // tail.
      if (!writer && t.offsetAsked > 0) {
        http::RemovePartial(r.filePath_);
        t.offsetAsked = 0;
        writer = files::AtomicFileWriter::OpenPartial(r.filePath_, partial, 0);
      }
    } else {
      writer = files::AtomicFileWriter::Open(r.filePath_);
    }
    if (!writer) {
      t.Fail(writer.message(), /*local=*/true);
      Post(request);
      return;
    }
    t.file.emplace(std::move(*writer));
    // A file that will not be synced is left to the kernel to write out when it likes.
    if (r.options_.durability == FileDurability::Unsynced)
      t.file->SetWriteback(files::AtomicFileWriter::Writeback::Lazy);
  }

  CURL* easy = curl_easy_init();
  if (!easy) {
    // The file was opened above, so it has to be closed before the request is posted.
    CloseFile(r, false);
    t.Fail("cannot start a transfer", /*local=*/true);
    Post(request);
    return;
  }
  t.easy = easy;
  http::ApplyPolicy(easy, r.url_, t.curlError);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, SecondsToMilliseconds(t.connectTimeout));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_slist* headers = nullptr;
  if (r.headOnly_) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  if (r.postBody_) {
    // The explicit size lets the body contain zero bytes. curl does not copy POSTFIELDS data, so
    // postBody_ must stay unchanged until Detach.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(r.postBody_->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.postBody_->data());
    if (!r.contentType_.empty())
      headers = curl_slist_append(headers, ("Content-Type: " + r.contentType_).c_str());
    // No "Expect: 100-continue" round trip for large bodies.
    headers = curl_slist_append(headers, "Expect:");
  }
  // If-Range makes the range conditional: a server whose copy has changed answers 200 with the
  // whole body instead of 206, and Decide then rewinds the file.
  if (t.offsetAsked > 0) {
    headers =
        curl_slist_append(headers, ("Range: bytes=" + std::to_string(t.offsetAsked) + "-").c_str());
    headers = curl_slist_append(headers, ("If-Range: " + t.validator.IfRange()).c_str());
  }
  if (headers) {
    // curl keeps only the pointer to this list. The Transfer owns it, and Detach frees it after
    // the handle.
    t.headers = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }
  // curl holds a raw pointer to the request here and in the callback data. The shared pointer in
  // active is what keeps it valid while the handle is in the multi.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Core::OnBody);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Core::OnHeader);
  // Progress calls are off by default in curl; without this line OnProgress would never run, and
  // with it the deadline and stall checks.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &r);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Core::OnProgress);
  // Bytes already on disk count as held, so held_ can be compared with total_, which is the whole
  // file's length.
  r.held_ = t.offsetAsked;
  active.push_back(request);
  curl_multi_add_handle(multi, easy);
}

// curl calls this once per header line, line ending included and without a terminating zero. It
// must return n, since any other value ends the transfer.
size_t HttpClient::Core::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<HttpRequest*>(user);
  HttpRequest::Transfer& t = *r.transfer_;
  const size_t n = size * count;
  const std::string_view line(data, n);
  // A status line opens a new response, so values from a redirect before it must not describe the
  // final body.
  if (line.starts_with("HTTP/")) {
    t.etag.clear();
    t.lastModified.clear();
    t.contentRange.clear();
    t.retryAfter.reset();
    return n;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  const std::string name = ascii::ToLower(line.substr(0, colon));
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (name == "etag") {
    // Only a strong validator may ask for a range.
    t.etag = value.starts_with("W/") ? std::string() : std::string(value);
  } else if (name == "last-modified") {
    t.lastModified = std::string(value);
  } else if (name == "content-range") {
    t.contentRange = std::string(value);
  } else if (name == "retry-after") {
    t.retryAfter = ParseRetryAfter(value);
  }
  return n;
}

// Decides where the body of the final response goes. False stops the transfer: the
// answer does not continue the partial file (restart), or the file cannot be reset.
bool HttpClient::Core::Decide(HttpRequest& r) {
  HttpRequest::Transfer& t = *r.transfer_;
  // Set before any outcome is known, so neither a later body piece nor Finish decides a second
  // time.
  t.decided = true;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
  // toFile stays false here, so the body of an error answer goes to memory and is not written into
  // the file.
  if (!t.file || t.status >= 400) return true;
  curl_off_t length = -1;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // A piece that was not asked for would be published as the whole file.
  if (t.status == 206 && t.offsetAsked == 0 && !CoversWholeFile(t.contentRange)) {
    t.limitError = "a partial answer (" + (t.contentRange.empty() ? "no range" : t.contentRange) +
                   ") to a request for the whole file";
    return false;
  }
  if (t.offsetAsked > 0) {
    if (t.status == 206) {
      auto range = ParseContentRange(t.contentRange);
      // Having asked from 400,000 of 1,000,000, only an answer that starts at 400000 with a total
      // of 1000000 continues the file. Another start would leave a gap or an overlap, and another
      // total means a different file. No digest is made on this path, because the earlier bytes do
      // not stream through it.
      if (range && range->first == t.offsetAsked && range->second == t.validator.length) {
        t.toFile = true;
        t.keepPartial = true;
        t.expectedLength = range->second;
        t.resumedFrom = t.offsetAsked;
        r.total_ = t.expectedLength;
        return true;
      }
      t.restart = true;
      return false;
    }
    // The whole body again: the server's copy changed, or it ignores ranges.
    if (Status s = t.file->Restart(); !s) {
      t.Fail(s.message(), /*local=*/true);
      return false;
    }
    t.offsetAsked = 0;
    r.held_ = 0;
  }
  t.toFile = true;
  t.digest.emplace();
  // curl reports -1 for an unknown length. It becomes 0, which turns off the length check in
  // Finish.
  t.expectedLength = length > 0 ? static_cast<std::uint64_t>(length) : 0;
  r.total_ = t.expectedLength;
  if (r.options_.resumable) {
    http::PartialValidator validator{t.etag, t.lastModified, t.expectedLength};
    // A short body is cheaper to fetch again than to describe.
    t.keepPartial = t.status == 200 && validator.Usable() &&
                    t.expectedLength >= kMinResumableBytes &&
                    http::WritePartialValidator(r.filePath_, validator).ok();
    // Without a new description an old one must go, or a later download could pair it with bytes
    // it does not belong to.
    if (t.keepPartial) {
      t.validator = validator;
    } else {
      ::unlink(http::PartialMetaPathOf(r.filePath_).c_str());
    }
  }
  return true;
}

// Returning less than n makes curl stop with a write error. That code says nothing about the
// cause, so the cause is left in limitError, restart or the Transfer's error for Finish to read.
size_t HttpClient::Core::OnBody(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<HttpRequest*>(user);
  HttpRequest::Transfer& t = *r.transfer_;
  const size_t n = size * count;
  if (r.abortRequested_.load(std::memory_order_relaxed)) return 0;
  // Counted before anything is stored, so the piece that crosses the limit is not kept. The count
  // runs only when a limit is set.
  if (t.limits.maxBodyBytes > 0 && (t.bodyBytes += n) > t.limits.maxBodyBytes) {
    t.limitError = "the answer is larger than the limit of " +
                   std::to_string(t.limits.maxBodyBytes) + " bytes";
    return 0;
  }
  if (!t.decided && !Decide(r)) return 0;
  // received_ counts what came over the network, held_ below only what was stored. They differ
  // after a resume and when error text is dropped.
  r.received_.fetch_add(n, std::memory_order_relaxed);
  t.core->totalReceived.fetch_add(n, std::memory_order_relaxed);
  if (t.toFile) {
    if (Status s = t.file->Append(data, n); !s) {
      t.Fail(s.message(), /*local=*/true);
      return 0;  // stops the transfer with a write error
    }
    if (t.digest) t.digest->Update(data, n);
    r.held_.fetch_add(n, std::memory_order_relaxed);
    return n;
  }
  // Returning n without storing lets the transfer run to its end, so the request fails with its
  // HTTP status and not with a write error. With 60,000 bytes held, a piece of 10,000 would pass
  // 65,536 and is dropped whole.
  if (t.file && t.body.size() + n > kMaxErrorBody) return n;
  t.body.append(data, n);
  r.held_.fetch_add(n, std::memory_order_relaxed);
  return n;
}

// NOTE: curl's own low-speed check averages over several seconds, so after a fast start a
// silent connection would pass for alive much longer than the stall time-out; this counts
// the seconds in which nothing moved. Until the request is sent (queued for a connection,
// or connecting) the connect time-out applies instead.
int HttpClient::Core::OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t,
                                 curl_off_t sent) {
  auto& r = *static_cast<HttpRequest*>(user);
  HttpRequest::Transfer& t = *r.transfer_;
  // A file download's length is the whole file's, set when its body starts.
  if (r.kind_ != DownloadKind::File && total > 0) r.total_ = static_cast<std::uint64_t>(total);
  // Any non-zero return makes curl end the transfer; Finish then finds the reason in
  // abortRequested_, limitError or stalled.
  if (r.abortRequested_.load(std::memory_order_relaxed)) return 1;
  if (OverLimits(t, total)) return 1;
  // A stall time-out of 0 or less turns the check off.
  if (t.stallTimeout <= 0) return 0;
  const auto clock = std::chrono::steady_clock::now();
  curl_off_t sentAt = 0;
  curl_easy_getinfo(t.easy, CURLINFO_PRETRANSFER_TIME_T, &sentAt);
  // sentAt is 0 until the request goes out, so the clock is set anew on each call while waiting or
  // connecting. Sent bytes count as well, so a slow upload is not taken for a stall.
  if (sentAt == 0 || now + sent != t.lastCount) {
    t.lastCount = now + sent;
    t.lastArrival = clock;
    return 0;
  }
  // Part seconds are rounded up: 2.5 gives a limit of 3 seconds, the same figure Finish puts in
  // its message.
  const auto limit = SecondsToDuration(std::ceil(t.stallTimeout));
  if (clock - t.lastArrival < limit) return 0;
  t.stalled = true;
  return 1;
}

// After this no callback can run for the request. The handle must leave the multi before its
// cleanup, and the header list must outlive the handle. The cleared pointers make a second call
// harmless.
void HttpClient::Core::Detach(HttpRequest& r) {
  HttpRequest::Transfer& t = *r.transfer_;
  if (t.easy) {
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
  }
  if (t.headers) {
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
  }
}

// Ends the writer one way or the other, and does nothing for a request without a file. Only a
// resumable download can keep its bytes; otherwise the partial file and its description are
// removed.
void HttpClient::Core::CloseFile(HttpRequest& r, bool keepPartial) {
  HttpRequest::Transfer& t = *r.transfer_;
  if (!t.file) return;
  if (keepPartial && r.options_.resumable) {
    static_cast<void>(t.file->Keep());
  } else {
    t.file->Abandon();
    if (r.options_.resumable) http::RemovePartial(r.filePath_);
  }
  t.file.reset();
}

// Expects that Detach has run and that the request is no longer in active. Removing the partial
// file makes the next Activate ask for the whole body.
void HttpClient::Core::Requeue(const RequestPtr& request) {
  HttpRequest& r = *request;
  CloseFile(r, false);
  r.transfer_->ResetForRestart();
  // ResetForRestart does not touch this flag, and Finish tests it so that a request starts over at
  // most once.
  r.transfer_->restarted = true;
  r.held_ = 0;
  r.total_ = 0;
  // The front of the queue, because this request has already had its turn.
  pending.push_front(request);
}

// The order of the checks matters: an abort outranks everything, and the reasons our callbacks
// recorded come before curl's code, which for those would only say that a callback stopped the
// transfer.
void HttpClient::Core::Finish(const RequestPtr& request, int code) {
  HttpRequest& r = *request;
  HttpRequest::Transfer& t = *r.transfer_;
  // An answer without a body never reaches OnBody, so the decision is made here, while the handle
  // still exists.
  if (!t.decided && code == CURLE_OK) Decide(r);
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
  const char* type = nullptr;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type);
  // The string belongs to the handle and is gone after Detach, hence the copy.
  if (type) t.contentType = type;
  curl_off_t length = -1;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0) t.contentLength = static_cast<std::uint64_t>(length);
  const std::string transportError = http::TransportError(code, t.curlError);
  Detach(r);
  if (r.abortRequested_) {
    CloseFile(r, false);
    Post(request);
    return;
  }
  if (!t.limitError.empty()) {
    t.Fail(t.limitError, /*local=*/false);
    CloseFile(r, false);
    Post(request);
    return;
  }
  // 416 means the server cannot serve the range asked for, so it is handled like an answer that
  // does not fit the partial file.
  const bool noContinuation = t.restart || (t.offsetAsked > 0 && t.status == 416);
  if (noContinuation) {
    if (!t.restarted) return Requeue(request);
    CloseFile(r, false);
    t.Fail("cannot resume " + r.url_ + ": the server's answer does not continue the file",
           /*local=*/false);
    t.mayRetry = true;
    Post(request);
    return;
  }
  if (t.stalled) {
    t.Fail("timed out: nothing arrived for " +
               std::to_string(static_cast<long>(std::ceil(ClampSeconds(t.stallTimeout)))) + " s",
           /*local=*/false);
    t.mayRetry = true;
  }
  if (code != CURLE_OK) {
    // A stall or a failed file write has already set its own error, which is more exact than
    // curl's.
    if (!t.networkError) {
      t.Fail(transportError, /*local=*/false);
      t.mayRetry = IsTransientTransport(code);
    }
    // A connection lost at 400,000 of 1,000,000 bytes leaves the partial file for a later resume.
    // After a local error, such as a failed write, the bytes on disk are not relied on.
    CloseFile(r, t.keepPartial && !t.localError);
    Post(request);
    return;
  }
  if (t.status >= 400) {
    t.httpError = true;
    t.error = "HTTP " + std::to_string(t.status);
    t.mayRetry = IsTransientStatus(t.status);
    CloseFile(r, t.keepPartial && IsTransientStatus(t.status));
    Post(request);
    return;
  }
  // BytesWritten is held against the whole file's length, also after a resume. A resumable
  // download gets one fresh start on a mismatch; otherwise the request fails but may be retried.
  if (t.file && t.expectedLength > 0 && t.file->BytesWritten() != t.expectedLength) {
    if (r.options_.resumable && !t.restarted) return Requeue(request);
    CloseFile(r, false);
    t.Fail("length mismatch: " + r.url_, /*local=*/false);
    t.mayRetry = true;
    Post(request);
    return;
  }
  // Files still have to be synced and pictures need further work, so a worker takes over. From
  // here the Transfer belongs to that worker and must not be touched on this thread.
  if (t.file || r.kind_ == DownloadKind::Image) {
    QueueSync(request);
    return;
  }
  Post(request);
}

}  // namespace lumora

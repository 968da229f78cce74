/*
 * Prints messages and one progress line, both on standard error. The public calls change the
 * phase, the counts and the current file under the lock, then clear or redraw the line. Nothing is
 * drawn outside a phase, so StartPhase comes before Started and Finished. ClearLocked and
 * DrawLocked expect the lock to be held already, as the mutex is not recursive.
 */
#include "Report.h"

#include <cstdio>

namespace library {

Report::Report(bool showProgress) : showProgress_(showProgress) {}

void Report::Problem(const std::string& where, const std::string& what) {
  std::lock_guard hold(lock_);
  ClearLocked();
  std::fprintf(stderr, "lumora-library: %s: %s\n", where.c_str(), what.c_str());
  ++problems_;
  DrawLocked(true);
}

void Report::Note(const std::string& line) {
  std::lock_guard hold(lock_);
  ClearLocked();
  std::fprintf(stderr, "%s\n", line.c_str());
  DrawLocked(true);
}

int Report::Problems() const {
  std::lock_guard hold(lock_);
  return problems_;
}

void Report::StartPhase(const std::string& name, int total) {
  std::lock_guard hold(lock_);
  phase_ = name;
  total_ = total;
  done_ = 0;
  current_.clear();
  phaseStart_ = std::chrono::steady_clock::now();
  DrawLocked(true);
}

void Report::Started(const std::string& file) {
  std::lock_guard hold(lock_);
  current_ = file;
  DrawLocked(false);
}

void Report::Finished() {
  std::lock_guard hold(lock_);
  ++done_;
  DrawLocked(false);
}

void Report::EndPhase() {
  std::lock_guard hold(lock_);
  ClearLocked();
  phase_.clear();
}

void Report::ClearLocked() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  drawn_ = false;
}

void Report::DrawLocked(bool force) {
  if (!showProgress_ || phase_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  // Unforced redraws are at least 100 ms apart; forced ones restore the line after a message or
  // show a new phase at once.
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  std::string eta;
  if (done_ > 0 && done_ < total_) {
    const double elapsed = std::chrono::duration<double>(now - phaseStart_).count();
    // Average time per finished file times the files left: 10 of 40 done in 20 s gives 20 / 10 *
    // 30 = 60, shown as 1:00.
    const int left = static_cast<int>(elapsed / done_ * (total_ - done_) + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "  about %d:%02d left", left / 60, left % 60);
    eta = text;
  }
  std::string file = current_;
  if (file.size() > 48) {
    // Keeps the end of the name: 60 bytes are cut from byte 15, giving 48 with the dots.
    size_t from = file.size() - 45;
    // Not inside a UTF-8 sequence.
    while (from < file.size() && (static_cast<unsigned char>(file[from]) & 0xC0) == 0x80) ++from;
    file = "..." + file.substr(from);
  }
  std::fprintf(stderr, "\r\033[K%s %d of %d  %s%s", phase_.c_str(), done_, total_, file.c_str(),
               eta.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace library

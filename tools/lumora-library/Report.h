// What a run tells its user: one line per problem on standard error as it happens, and on
// a terminal a progress line (files done of all, the current file, an estimate of the time
// left) that the problem lines never garble.
//
// Thread: any; every call takes the one lock.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace library {

class Report {
 public:
  explicit Report(bool showProgress);

  // "lumora-library: WHERE: WHAT", counted.
  void Problem(const std::string& where, const std::string& what);
  // A plain line (not counted).
  void Note(const std::string& line);
  int Problems() const;

  // A new phase of `total` files ("converting", "checking").
  void StartPhase(const std::string& name, int total);
  void Started(const std::string& file);
  void Finished();
  // Ends the progress line.
  void EndPhase();

 private:
  void DrawLocked(bool force);
  void ClearLocked();

  mutable std::mutex lock_;
  const bool showProgress_;
  int problems_ = 0;
  std::string phase_;
  int total_ = 0;
  int done_ = 0;
  std::string current_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point phaseStart_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace library

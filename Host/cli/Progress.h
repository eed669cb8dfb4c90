// A one-line progress bar on stderr (frames done, rate, time left), drawn
// only when stderr is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace QelvexCli {

class Progress {
 public:
  // label: what is counted ("frames"); total: how many there will be.
  Progress(std::string label, int64_t total);
  ~Progress();

  void Update(int64_t done);
  // Clears the bar's line.
  void Finish();

  // The bar for `done` of `total` after `seconds`, `width` characters of bar.
  static std::string Line(const std::string& label, int64_t done, int64_t total, double seconds, int width = 30);

 private:
  std::string mLabel;
  int64_t mTotal;
  bool mShown;
  bool mFinished = false;
  std::chrono::steady_clock::time_point mStart;
  std::chrono::steady_clock::time_point mLastDraw;
};

}  // namespace QelvexCli

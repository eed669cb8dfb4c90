#include "Progress.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>

namespace QelvexCli {

Progress::Progress(std::string label, int64_t total)
    : mLabel(std::move(label)),
      mTotal(total),
      mShown(::isatty(STDERR_FILENO) == 1),
      mStart(std::chrono::steady_clock::now()),
      mLastDraw(mStart - std::chrono::seconds(1)) {}

Progress::~Progress() { Finish(); }

std::string Progress::Line(const std::string& label, int64_t done, int64_t total, double seconds, int width) {
  const double fraction = total > 0 ? double(done) / double(total) : 1.0;
  const int filled = int(fraction * width + 1e-9);
  std::string bar(size_t(filled), '#');
  bar.append(size_t(width - filled), '.');
  const double rate = seconds > 0 ? double(done) / seconds : 0.0;
  char left[32] = "--:--";
  if (rate > 0 && total >= done) {
    const int64_t s = int64_t((double(total - done) / rate) + 0.5);
    std::snprintf(left, sizeof left, "%" PRId64 ":%02" PRId64, s / 60, s % 60);
  }
  char text[160];
  std::snprintf(text, sizeof text, "[%s] %" PRId64 "/%" PRId64 " %s  %.1f/s  %s left", bar.c_str(), done, total,
                label.c_str(), rate, left);
  return text;
}

void Progress::Update(int64_t done) {
  if (!mShown || mFinished) return;
  const auto now = std::chrono::steady_clock::now();
  if (done < mTotal && now - mLastDraw < std::chrono::milliseconds(100)) return;
  mLastDraw = now;
  const double seconds = std::chrono::duration<double>(now - mStart).count();
  std::fprintf(stderr, "\r%s\x1b[K", Line(mLabel, done, mTotal, seconds).c_str());
  std::fflush(stderr);
}

void Progress::Finish() {
  if (!mShown || mFinished) return;
  mFinished = true;
  std::fprintf(stderr, "\r\x1b[K");
  std::fflush(stderr);
}

}  // namespace QelvexCli

#include "Gantri/Timecode.h"

namespace Gantri {

namespace {

// Frame numbers skipped at the start of each dropping minute.
int64_t DropPerMinute(uint32_t rate, bool drop) { return drop ? int64_t(rate / 30) * 2 : 0; }

int64_t FramesPerDay(uint32_t rate, bool drop) {
  return int64_t(rate) * 86400 - DropPerMinute(rate, drop) * 9 * 144;  // 144 ten-minute spans a day
}

__int128 FloorDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if ((a % b) != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

Timecode::Timecode(int64_t frame, uint32_t framesPerSecond, bool dropFrame)
    : mRate(framesPerSecond ? framesPerSecond : 30), mDrop(dropFrame && mRate % 30 == 0) {
  int64_t day = FramesPerDay(mRate, mDrop);
  mFrame = frame % day;
  if (mFrame < 0) mFrame += day;
}

Timecode Timecode::FromTime(int64_t time, int64_t ticksPerSecond, uint32_t rateNumerator, uint32_t rateDenominator,
                            bool dropFrame) {
  if (ticksPerSecond <= 0 || rateNumerator == 0 || rateDenominator == 0) return Timecode(0, 30, dropFrame);
  __int128 frame = FloorDiv(__int128(time) * rateNumerator, __int128(ticksPerSecond) * rateDenominator);
  uint32_t nominal = uint32_t((uint64_t(rateNumerator) + rateDenominator / 2) / rateDenominator);
  if (nominal == 0) nominal = 1;
  // Reduce before narrowing; the constructor wraps again at its own day.
  int64_t day = FramesPerDay(nominal, dropFrame && nominal % 30 == 0);
  int64_t f = int64_t(frame % day);
  return Timecode(f, nominal, dropFrame);
}

bool Timecode::FromHMSF(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, uint32_t framesPerSecond,
                        bool dropFrame, Timecode& out) {
  uint32_t rate = framesPerSecond ? framesPerSecond : 30;
  bool drop = dropFrame && rate % 30 == 0;
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || frames < 0 ||
      uint32_t(frames) >= rate)
    return false;
  int64_t d = DropPerMinute(rate, drop);
  if (d && seconds == 0 && minutes % 10 != 0 && frames < d) return false;
  int64_t totalMinutes = int64_t(hours) * 60 + minutes;
  int64_t n = (totalMinutes * 60 + seconds) * rate + frames - d * (totalMinutes - totalMinutes / 10);
  out = Timecode(n, rate, drop);
  return true;
}

void Timecode::GetHMSF(int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& frames) const {
  int64_t n = mFrame;
  const int64_t d = DropPerMinute(mRate, mDrop);
  if (d) {
    // Put the skipped numbers back, then count as without dropping.
    const int64_t perMinute = int64_t(mRate) * 60 - d;
    const int64_t perTen = perMinute * 10 + d;
    const int64_t tens = n / perTen;
    const int64_t rest = n % perTen;
    n += 9 * d * tens;
    if (rest > d) n += d * ((rest - d) / perMinute);
  }
  frames = int32_t(n % mRate);
  n /= mRate;
  seconds = int32_t(n % 60);
  n /= 60;
  minutes = int32_t(n % 60);
  hours = int32_t((n / 60) % 24);
}

std::string Timecode::ToString() const {
  int32_t h, m, s, f;
  GetHMSF(h, m, s, f);
  const char sep = mDrop ? ';' : ':';
  auto two = [](std::string& out, int32_t v) {
    out += char('0' + v / 10);
    out += char('0' + v % 10);
  };
  std::string out;
  two(out, h);
  out += sep;
  two(out, m);
  out += sep;
  two(out, s);
  out += sep;
  std::string fr = std::to_string(f);
  const size_t width = std::to_string(mRate - 1).size() < 2 ? 2 : std::to_string(mRate - 1).size();
  out.append(width - fr.size(), '0');
  out += fr;
  return out;
}

}  // namespace Gantri

#include "metadata/BimTimecode.h"

#include <mutex>

#include "Gantri/File.h"
#include "tessel/Threads.h"

namespace Qelvex {

bool IsDropFrameBimTimecode(std::uint8_t framesByte) { return (framesByte & 0x40) != 0; }

int FrameNumberOfBimTimecode(std::uint8_t framesByte, bool halfStep) {
  // Tens from the nibble's two low bits only, so that a flag bit can never
  // give a negative frame number or more than two digits.
  int f = (framesByte & 0x0F) + 10 * ((framesByte >> 4) & 0x3);
  return halfStep ? 2 * f : f;
}

bool IsDecimalBimTimecode(const std::uint8_t bytes[4]) {
  if ((bytes[0] & 0x0F) > 9) return false;
  for (int i = 1; i < 4; ++i)
    if ((bytes[i] >> 4) > 9 || (bytes[i] & 0x0F) > 9) return false;
  return true;
}

TimecodeText FormatBimTimecode(const std::uint8_t bytes[4], bool halfStep) {
  const char sep = IsDropFrameBimTimecode(bytes[0]) ? ';' : ':';
  const int f = FrameNumberOfBimTimecode(bytes[0], halfStep);
  auto bcd = [](std::uint8_t b, char* out) {
    out[0] = char('0' + (b >> 4));
    out[1] = char('0' + (b & 0x0F));
  };
  TimecodeText t{};
  bcd(bytes[3], &t[0]);
  t[2] = sep;
  bcd(bytes[2], &t[3]);
  t[5] = sep;
  bcd(bytes[1], &t[6]);
  t[8] = sep;
  t[9] = char('0' + f / 10);
  t[10] = char('0' + f % 10);
  t[11] = '\0';
  return t;
}

bool ReadBimTimecode(const MediaFileDescriptor& file, std::uint8_t bytes[kBimTimecodeSize]) {
  if (file.bimPath.empty() || !Gantri::File::Exists(file.bimPath)) return false;
  Gantri::File bim;
  if (bim.Open(file.bimPath) != Gantri::kSuccess) return false;
  std::size_t got = 0;
  {
    // The same lock serialises the file's sample reads.
    std::unique_lock<tessel::threads::RecursiveMutex> guard;
    if (file.readLock) guard = std::unique_lock<tessel::threads::RecursiveMutex>(*file.readLock);
    got = bim.Read(BimTimecodeOffset(file.frameOffset), bytes, kBimTimecodeSize);
    bim.Close();
  }
  return got == kBimTimecodeSize;
}

}  // namespace Qelvex

// Rewrites the time code of a compressed picture's group-of-pictures header
// so a picture passed through undecoded carries its frame's time code.
#include "Gantri/Timecode.h"
#include "index/PictureIndex.h"
#include "tesselmedia/TimeDisplay.h"

namespace Qelvex {
namespace {

// The time display a header frame rate code stands for.
std::int32_t TimeDisplayForRateCode(std::uint8_t code) {
  switch (code) {
    case 2: return tesselmedia::kTimeDisplay23976Timecode;
    case 4: return tesselmedia::kTimeDisplay24Timecode;
    case 6:
    case 7: return tesselmedia::kTimeDisplay25Timecode;
    case 8:
    case 9: return tesselmedia::kTimeDisplay2997NonDropTimecode;
    case 12: return tesselmedia::kTimeDisplay50Timecode;
    case 14: return tesselmedia::kTimeDisplay5994NonDropTimecode;
    default: return tesselmedia::kTimeDisplay2997DropTimecode;
  }
}

}  // namespace

void StampGopTimecode(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex, std::uint8_t* picture,
                      std::size_t pictureSize) {
  if (!picture) return;
  const std::size_t searchEnd = pictureSize < index::kGopSearchLength ? pictureSize : index::kGopSearchLength;
  std::size_t gop = searchEnd;
  for (std::size_t i = 0; i + 4 <= searchEnd; ++i) {
    if (picture[i] != 0 || picture[i + 1] != 0 || picture[i + 2] != 1) continue;
    if (picture[i + 3] == 0x00) return;  // picture header first: no GOP header
    if (picture[i + 3] == 0xB8) {
      gop = i;
      break;
    }
  }
  // The time code takes the four bytes after the start code.
  if (gop == searchEnd || gop + 8 > pictureSize) return;

  IndexHeader header;
  if (!ReadIndexHeader(descriptor, header)) return;
  const std::int32_t display = TimeDisplayForRateCode(header.frameRateCode);
  const tesselmedia::FrameRate displayRate = tesselmedia::GetFrameRateForTimeDisplay(display);
  const bool drop = tesselmedia::IsDropFrameTimeDisplay(display);
  // Entries and the start count pictures of the clip's own rate, which may
  // be twice the display's (59.94p on the 29.97 drop-frame display). A
  // descriptor without clip properties counts one display frame a picture.
  tesselmedia::FrameRate pictureRate{descriptor.pictureRateNumerator, descriptor.pictureRateDenominator};
  if (!pictureRate.IsValid()) pictureRate = displayRate;
  std::int64_t pictures = entryIndex;
  if (header.timecodeStart != index::kNoTimecodeStart) pictures += header.timecodeStart;
  const tesselmedia::TickTime time = tesselmedia::FrameToTicks(pictures, pictureRate);

  const Gantri::Timecode timecode = Gantri::Timecode::FromTime(time, tesselmedia::kTicksPerSecond,
                                                               displayRate.numerator, displayRate.denominator, drop);
  std::int32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
  timecode.GetHMSF(hours, minutes, seconds, frames);

  std::uint8_t* p = picture + gop + 4;
  hours &= 0x1F;
  minutes &= 0x3F;
  seconds &= 0x3F;
  frames &= 0x3F;
  // drop_frame_flag 1, hours 5, minutes 6, marker 1, seconds 6, pictures 6
  p[0] = std::uint8_t((timecode.IsDropFrame() ? 0x80 : 0) | (hours << 2) | (minutes >> 4));
  p[1] = std::uint8_t(((minutes & 0x0F) << 4) | 0x08 | (seconds >> 3));
  p[2] = std::uint8_t(((seconds & 0x07) << 5) | (frames >> 1));
  p[3] = std::uint8_t(((frames & 1) << 7) | (p[3] & 0x7F));
}

}  // namespace Qelvex

#include "async/RawFrameKey.h"

#include "tessel/Murmur3Mixer.h"

namespace Qelvex {

RawFrameKey MakeRawFrameKey(std::uint32_t importerID, std::uint32_t streamIndex, std::uint32_t clipFrame) {
  tessel::utility::Murmur3Mixer mixer;
  mixer.Mix("RawMPEGFrame");
  mixer.MixUInt32(importerID);
  mixer.MixUInt32(streamIndex);
  mixer.MixUInt32(clipFrame);
  return mixer.ToGuid();
}

RawFrameKeyText FormatKeyText(const RawFrameKey& key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  RawFrameKeyText text{};
  std::size_t at = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
    const std::uint8_t byte = key.bytes[kOrder[i]];
    text[at++] = kDigits[byte >> 4];
    text[at++] = kDigits[byte & 0x0F];
  }
  text[at] = '\0';
  return text;
}

}  // namespace Qelvex

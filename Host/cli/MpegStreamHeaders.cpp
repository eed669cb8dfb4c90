#include "MpegStreamHeaders.h"

#include <numeric>

namespace QelvexCli {
namespace {

constexpr uint8_t kPictureStart = 0x00;
constexpr uint8_t kSequenceHeader = 0xB3;
constexpr uint8_t kExtensionStart = 0xB5;
constexpr uint8_t kGopStart = 0xB8;
constexpr uint8_t kSequenceExtensionId = 1;
constexpr uint8_t kPictureCodingExtensionId = 8;

// Reads big-endian bit fields; reading past the end gives zeros and marks
// the reader short.
class Bits {
 public:
  Bits(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  uint32_t Read(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++mBit) {
      const size_t byte = mBit >> 3;
      if (byte >= mSize) {
        mShort = true;
        value <<= 1;
        continue;
      }
      value = (value << 1) | ((mData[byte] >> (7 - (mBit & 7))) & 1);
    }
    return value;
  }
  void Skip(size_t count) { mBit += count; }
  bool Short() const { return mShort || (mBit >> 3) > mSize; }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mBit = 0;
  bool mShort = false;
};

// The position after the next start code 00 00 01 at or after `from`, or size.
size_t NextStartCode(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i + 3 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i + 3;
  return size;
}

struct Rate {
  int32_t numerator, denominator;
};
// frame_rate_code 1..8.
constexpr Rate kFrameRates[] = {{0, 1},  {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                                {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};

void SetSampleAspect(MpegStreamHeaders& h) {
  int64_t n = 1, d = 1;  // display aspect, or square pixels
  switch (h.aspectCode) {
    case 2: n = 4, d = 3; break;
    case 3: n = 16, d = 9; break;
    case 4: n = 221, d = 100; break;
    default: h.sampleAspectNumerator = h.sampleAspectDenominator = 1; return;
  }
  // pixel shape = display aspect * height / width
  int64_t sn = n * h.height, sd = d * h.width;
  if (sn <= 0 || sd <= 0) {
    h.sampleAspectNumerator = h.sampleAspectDenominator = 1;
    return;
  }
  const int64_t g = std::gcd(sn, sd);
  h.sampleAspectNumerator = int32_t(sn / g);
  h.sampleAspectDenominator = int32_t(sd / g);
}

}  // namespace

std::optional<MpegStreamHeaders> ReadMpegStreamHeaders(const uint8_t* data, size_t size) {
  if (!data) return std::nullopt;
  MpegStreamHeaders h;
  bool haveSequence = false;
  for (size_t at = NextStartCode(data, size, 0); at < size; at = NextStartCode(data, size, at)) {
    const uint8_t code = data[at];
    Bits bits(data + at + 1, size - at - 1);
    if (code == kSequenceHeader) {
      h.width = int32_t(bits.Read(12));
      h.height = int32_t(bits.Read(12));
      h.aspectCode = int32_t(bits.Read(4));
      const uint32_t rateCode = bits.Read(4);
      const uint32_t bitRateValue = bits.Read(18);
      bits.Read(1);  // marker
      const uint32_t vbvValue = bits.Read(10);
      bits.Read(1);  // constrained_parameters_flag
      if (bits.Short()) return std::nullopt;
      if (rateCode >= 1 && rateCode <= 8) {
        h.rateNumerator = kFrameRates[rateCode].numerator;
        h.rateDenominator = kFrameRates[rateCode].denominator;
      }
      h.bitRate = int64_t(bitRateValue) * 400;
      h.vbvBufferBits = int64_t(vbvValue) * 16 * 1024;
      haveSequence = true;
    } else if (code == kExtensionStart && haveSequence) {
      const uint32_t id = bits.Read(4);
      if (id == kSequenceExtensionId && !h.hasExtension) {
        const uint32_t profileAndLevel = bits.Read(8);
        h.progressiveSequence = bits.Read(1) != 0;
        h.chromaFormat = int32_t(bits.Read(2));
        h.width |= int32_t(bits.Read(2)) << 12;
        h.height |= int32_t(bits.Read(2)) << 12;
        const uint32_t bitRateExtension = bits.Read(12);
        bits.Read(1);  // marker
        const uint32_t vbvExtension = bits.Read(8);
        bits.Read(1);  // low_delay
        const uint32_t rateN = bits.Read(2), rateD = bits.Read(5);
        if (bits.Short()) return std::nullopt;
        h.profile = int32_t((profileAndLevel >> 4) & 7);
        h.level = int32_t(profileAndLevel & 15);
        h.bitRate += int64_t(bitRateExtension) * 400 * (int64_t(1) << 18);
        h.vbvBufferBits += int64_t(vbvExtension) * 16 * 1024 * 1024;
        h.rateNumerator *= int32_t(rateN + 1);
        h.rateDenominator *= int32_t(rateD + 1);
        h.hasExtension = true;
      } else if (id == kPictureCodingExtensionId) {
        bits.Read(16);  // f_codes
        bits.Read(2);   // intra_dc_precision
        bits.Read(2);   // picture_structure
        h.topFieldFirst = bits.Read(1) != 0;
        if (bits.Short()) return std::nullopt;
        h.hasPictureExtension = true;
        break;
      }
    } else if (code >= 0x01 && code <= 0xAF) {
      break;  // slices: the headers are over
    }
    if (haveSequence && !h.sequenceHeaderBytes && (code == kGopStart || code == kPictureStart))
      h.sequenceHeaderBytes = at - 3;
  }
  if (haveSequence && !h.sequenceHeaderBytes) h.sequenceHeaderBytes = size;
  if (!haveSequence || h.width <= 0 || h.height <= 0) return std::nullopt;
  if (!h.hasExtension) h.progressiveSequence = true;  // MPEG-1 has no fields
  const int64_t g = std::gcd(int64_t(h.rateNumerator), int64_t(h.rateDenominator));
  if (g > 1) h.rateNumerator = int32_t(h.rateNumerator / g), h.rateDenominator = int32_t(h.rateDenominator / g);
  SetSampleAspect(h);
  return h;
}

MpegPictureStart ReadMpegPictureStart(const uint8_t* data, size_t size) {
  MpegPictureStart start;
  if (!data) return start;
  for (size_t at = NextStartCode(data, size, 0); at < size; at = NextStartCode(data, size, at)) {
    const uint8_t code = data[at];
    Bits bits(data + at + 1, size - at - 1);
    if (code == kSequenceHeader) {
      start.sequenceHeader = true;
    } else if (code == kGopStart) {
      bits.Read(25);  // time_code
      start.closedGop = bits.Read(1) != 0;
      start.gopHeader = !bits.Short();
    } else if (code == kPictureStart) {
      bits.Read(10);  // temporal_reference
      const uint32_t type = bits.Read(3);
      if (!bits.Short()) start.codingType = int32_t(type);
      break;
    }
  }
  return start;
}

}  // namespace QelvexCli

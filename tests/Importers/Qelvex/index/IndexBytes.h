// Builds index file bytes for tests: the inverse of the entry decoding, so
// tests state frames by their fields and get the file a camera would write.
#pragma once

#include <cstdint>
#include <vector>

namespace qelvex_test {

struct EntryFields {
  std::uint8_t type = 0;
  std::uint32_t pictureSize = 0;
  std::uint64_t pictureOffset = 0;
  std::uint32_t audioSize = 0;
  std::int32_t audioPosition = 0;
  bool flag = false;
  std::uint16_t field16 = 0;
  std::uint8_t field2 = 0;
  std::uint8_t field1 = 0;
};

struct HeaderFields {
  std::uint8_t audioAdjustment = 0;
  std::uint8_t frameRateCode = 14;
  std::uint8_t sampleSizeCode = 1;
  std::uint8_t layoutCode = 17;
  std::uint32_t timecodeStart = 0x0FFFFFFF;
};

inline void PutBigEndian(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

inline std::vector<std::uint8_t> HeaderBytes(const HeaderFields& h) {
  std::vector<std::uint8_t> b(32, 0);
  b[5] = h.audioAdjustment;
  b[7] = std::uint8_t(h.frameRateCode << 3);
  b[10] = std::uint8_t((h.sampleSizeCode << 6) | (h.layoutCode & 0x1F));
  b[12] = std::uint8_t((h.timecodeStart >> 24) & 0x0F);
  b[13] = std::uint8_t(h.timecodeStart >> 16);
  b[14] = std::uint8_t(h.timecodeStart >> 8);
  b[15] = std::uint8_t(h.timecodeStart);
  return b;
}

inline void AppendEntry(std::vector<std::uint8_t>& out, const EntryFields& e) {
  const std::uint64_t a = (std::uint64_t(e.flag) << 63) | (std::uint64_t(e.type & 3) << 61) |
                          (std::uint64_t(e.pictureSize & 0x1FFFFF) << 40) | (e.pictureOffset & 0x7FFFFFFFFFull);
  const std::uint64_t b = (std::uint64_t(e.field16) << 48) | (std::uint64_t(e.field2 & 3) << 46) |
                          (std::uint64_t(e.field1 & 1) << 45) | (std::uint64_t(e.audioSize & 0x1FFFFF) << 24) |
                          (std::uint64_t(std::uint32_t(e.audioPosition)) & 0xFFFFFF);
  PutBigEndian(out, a, 8);
  PutBigEndian(out, b, 8);
}

inline std::vector<std::uint8_t> IndexBytes(const HeaderFields& h, const std::vector<EntryFields>& entries) {
  std::vector<std::uint8_t> out = HeaderBytes(h);
  for (const auto& e : entries) AppendEntry(out, e);
  return out;
}

}  // namespace qelvex_test

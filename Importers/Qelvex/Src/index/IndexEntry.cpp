// Decoding of index header and entries from the raw big-endian bytes.
#include "index/PictureIndex.h"

namespace Qelvex {
namespace {

std::uint64_t ReadBigEndian64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

std::uint32_t ReadBigEndian24(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

}  // namespace

std::uint32_t AudioChannelDivisor(std::uint8_t layoutCode) {
  if (layoutCode == audio_layout::kOneStereo) return 2;
  if (layoutCode == audio_layout::kTwoStereo) return 4;
  return layoutCode & 0x0F;
}

std::uint32_t AudioTrackShift(std::uint8_t layoutCode) {
  if (layoutCode == audio_layout::kTwoMono || layoutCode == audio_layout::kTwoStereo) return 1;
  if (layoutCode == audio_layout::kFourMono) return 2;
  return 0;
}

std::uint32_t AudioBytesPerSample(std::uint8_t sampleSizeCode) { return sampleSizeCode == 1 ? 2 : 3; }

IndexEntry DecodeIndexEntry(const std::uint8_t* bytes) {
  const std::uint64_t a = ReadBigEndian64(bytes);
  const std::uint64_t b = ReadBigEndian64(bytes + 8);
  IndexEntry e;
  e.flag = (a >> 63) & 1;
  e.pictureType = std::uint8_t((a >> 61) & 3);
  e.pictureSize = std::uint32_t((a >> 40) & 0x1FFFFF);
  e.pictureOffset = a & 0x7FFFFFFFFFull;
  e.field16 = std::uint16_t(b >> 48);
  e.field2 = std::uint8_t((b >> 46) & 3);
  e.field1 = std::uint8_t((b >> 45) & 1);
  e.audioChunkSize = std::uint32_t((b >> 24) & 0x1FFFFF);
  const std::uint32_t position = std::uint32_t(b & 0xFFFFFF);
  e.audioChunkPosition = (position & 0x800000) ? std::int32_t(position) - 0x1000000 : std::int32_t(position);
  return e;
}

IndexHeader DecodeIndexHeader(const std::uint8_t* p) {
  IndexHeader h;
  h.byte0 = p[0];
  h.byte1High = p[1] >> 6;
  h.byte1Low = p[1] & 0x3F;
  h.byte2Bit7 = p[2] >> 7;
  h.byte2Bits6to4 = (p[2] >> 4) & 7;
  h.field12 = std::uint16_t(((p[2] & 0x0F) << 8) | p[3]);
  h.byte4 = p[4];
  h.audioPositionAdjustment = p[5];
  h.byte6 = p[6];
  h.frameRateCode = p[7] >> 3;
  h.byte7Low = p[7] & 3;
  h.nibbles[0] = p[8] >> 4;
  h.nibbles[1] = p[8] & 0x0F;
  h.nibbles[2] = p[9] >> 4;
  h.nibbles[3] = p[9] & 0x0F;
  h.nibbles[4] = p[11] >> 4;
  h.nibbles[5] = p[11] & 0x0F;
  h.audioSampleSizeCode = p[10] >> 6;
  h.byte10Bit5 = (p[10] >> 5) & 1;
  h.audioLayoutCode = p[10] & 0x1F;
  h.byte12High = p[12] >> 4;
  h.timecodeStart = (std::uint32_t(p[12] & 0x0F) << 24) | ReadBigEndian24(p + 13);
  h.field16 = ReadBigEndian24(p + 16);
  h.field19 = ReadBigEndian24(p + 19);
  h.field22 = std::uint16_t((p[22] << 8) | p[23]);
  for (int i = 0; i < 8; ++i) h.tail[i] = p[24 + i];
  return h;
}

bool ReadIndexEntry(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex, IndexEntry& entry) {
  const std::uint64_t start = index::kHeaderSize + std::uint64_t(index::kEntrySize) * entryIndex;
  if (start + index::kEntrySize > descriptor.indexData.size()) {
    entry = IndexEntry{};
    return false;
  }
  entry = DecodeIndexEntry(descriptor.indexData.data() + start);
  return true;
}

bool ReadIndexHeader(const MediaFileDescriptor& descriptor, IndexHeader& header) {
  if (descriptor.indexData.size() < index::kHeaderSize) return false;
  header = DecodeIndexHeader(descriptor.indexData.data());
  return true;
}

std::uint32_t IndexEntryCount(const MediaFileDescriptor& descriptor) {
  if (descriptor.indexData.size() < index::kHeaderSize) return 0;
  return std::uint32_t((descriptor.indexData.size() - index::kHeaderSize) / index::kEntrySize);
}

}  // namespace Qelvex

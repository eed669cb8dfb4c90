#include "tessel/Murmur3Mixer.h"

#include <cstring>

namespace tessel {
namespace utility {
namespace {

constexpr uint64_t kC1 = 0x87c37b91114253d5ull;
constexpr uint64_t kC2 = 0x4cf5ad432745937full;

constexpr uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

constexpr uint64_t FinalMix(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdull;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ull;
  k ^= k >> 33;
  return k;
}

uint64_t LoadLE64(const uint8_t* p) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

void MixBlock(uint64_t& h1, uint64_t& h2, const uint8_t* block) {
  uint64_t k1 = LoadLE64(block);
  uint64_t k2 = LoadLE64(block + 8);
  k1 *= kC1;
  k1 = Rotl(k1, 31);
  k1 *= kC2;
  h1 ^= k1;
  h1 = Rotl(h1, 27);
  h1 += h2;
  h1 = h1 * 5 + 0x52dce729;
  k2 *= kC2;
  k2 = Rotl(k2, 33);
  k2 *= kC1;
  h2 ^= k2;
  h2 = Rotl(h2, 31);
  h2 += h1;
  h2 = h2 * 5 + 0x38495ab5;
}

}  // namespace

void Murmur3Mixer::Mix(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  size_t pending = mByteCount % 16;
  mByteCount += size;
  if (pending) {
    const size_t take = size < 16 - pending ? size : 16 - pending;
    std::memcpy(mTail + pending, bytes, take);
    bytes += take;
    size -= take;
    pending += take;
    if (pending < 16) return;
    MixBlock(mH1, mH2, mTail);
  }
  for (; size >= 16; bytes += 16, size -= 16) MixBlock(mH1, mH2, bytes);
  if (size) std::memcpy(mTail, bytes, size);
}

void Murmur3Mixer::MixUInt32(uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  Mix(bytes, sizeof bytes);
}

Guid Murmur3Mixer::ToGuid() const {
  uint64_t h1 = mH1;
  uint64_t h2 = mH2;
  const size_t tail = mByteCount % 16;
  // The tail's bytes, zero-padded, go in as the two words of a last block,
  // each with its own constants (nothing when a word has no byte).
  uint8_t padded[16] = {};
  std::memcpy(padded, mTail, tail);
  if (tail > 8) {
    uint64_t k2 = LoadLE64(padded + 8);
    k2 *= kC2;
    k2 = Rotl(k2, 33);
    k2 *= kC1;
    h2 ^= k2;
  }
  if (tail > 0) {
    uint64_t k1 = LoadLE64(padded);
    k1 *= kC1;
    k1 = Rotl(k1, 31);
    k1 *= kC2;
    h1 ^= k1;
  }
  h1 ^= mByteCount;
  h2 ^= mByteCount;
  h1 += h2;
  h2 += h1;
  h1 = FinalMix(h1);
  h2 = FinalMix(h2);
  h1 += h2;
  h2 += h1;
  Guid guid;
  for (int i = 0; i < 8; ++i) {
    guid.bytes[i] = static_cast<uint8_t>(h1 >> (8 * i));
    guid.bytes[8 + i] = static_cast<uint8_t>(h2 >> (8 * i));
  }
  return guid;
}

}  // namespace utility
}  // namespace tessel

// The 128-bit MurmurHash3 mixing for 64-bit machines (MurmurHash3_x64_128)
// over a stream of bytes given in any number of pieces.
//
// The two 64-bit state words start at the values given to the constructor,
// or both at kDefaultState; the published hash with a 32-bit seed s is
// Murmur3Mixer(s, s). Mixing the same bytes gives the same result however
// they are split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tessel/Guid.h"

namespace tessel {
namespace utility {

class Murmur3Mixer {
 public:
  static constexpr uint64_t kDefaultState = 0xC29DE5B8264CD69Eull;

  Murmur3Mixer() : Murmur3Mixer(kDefaultState, kDefaultState) {}
  Murmur3Mixer(uint64_t state1, uint64_t state2) : mH1(state1), mH2(state2) {}

  void Mix(const void* data, size_t size);
  void Mix(std::string_view bytes) { Mix(bytes.data(), bytes.size()); }
  // The number as 4 little-endian bytes.
  void MixUInt32(uint32_t value);

  // Bytes mixed so far.
  uint64_t ByteCount() const { return mByteCount; }

  // The hash of everything mixed so far: the first word's 8 bytes then the
  // second's, each little-endian (the published byte order). Mixing may go
  // on afterwards.
  Guid ToGuid() const;

 private:
  uint64_t mH1;
  uint64_t mH2;
  uint64_t mByteCount = 0;
  uint8_t mTail[16] = {};  // mByteCount % 16 bytes not yet mixed as a block
};

}  // namespace utility
}  // namespace tessel

// Big-endian bit reader over a bounded byte range.
//
// The cache holds up to 64 bits, left-aligned. Refills load eight bytes at a
// time while they lie inside the range, then single bytes, and pad with zero
// bits past its end, so peeking never touches memory beyond the byte count;
// Overrun() tells when more bits were consumed than the range holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace StreamDecoder {

class BitReader {
 public:
  BitReader() = default;
  BitReader(const uint8_t* data, size_t size) { Reset(data, size); }

  void Reset(const uint8_t* data, size_t size) {
    mStart = data;
    mPos = data;
    mEnd = data + size;
    mCache = 0;
    mBits = 0;
    mPadBits = 0;
    Refill();
  }

  // Up to 32 bits, not consumed.
  uint32_t Peek(int n) {
    if (mBits < n) Refill();
    return static_cast<uint32_t>(mCache >> (64 - n));
  }

  void Skip(int n) {
    if (mBits < n) Refill();
    mCache <<= n;
    mBits -= n;
  }

  uint32_t Get(int n) {
    if (n == 0) return 0;
    uint32_t v = Peek(n);
    mCache <<= n;
    mBits -= n;
    return v;
  }

  uint32_t Get1() { return Get(1); }

  // At least n (up to 56) bits in the cache, for the unchecked reads below.
  void Ensure(int n) {
    if (mBits < n) Refill();
  }
  uint32_t PeekCached(int n) const { return static_cast<uint32_t>(mCache >> (64 - n)); }
  void SkipCached(int n) {
    mCache <<= n;
    mBits -= n;
  }

  int32_t GetSigned(int n) {
    int32_t v = static_cast<int32_t>(Get(n));
    return (v ^ (1 << (n - 1))) - (1 << (n - 1));
  }

  // Bits consumed so far.
  size_t Position() const { return static_cast<size_t>(mPos - mStart) * 8 + mPadBits - mBits; }
  size_t SizeBits() const { return static_cast<size_t>(mEnd - mStart) * 8; }
  // Only padding past the end can be consumed beyond the range, so the
  // count is worked out only once padding has been added.
  bool Overrun() const { return mPadBits != 0 && Position() > SizeBits(); }
  size_t BitsLeft() const { return Overrun() ? 0 : SizeBits() - Position(); }

  void AlignToByte() { Skip(static_cast<int>(Position() & 7 ? 8 - (Position() & 7) : 0)); }

  // Byte offset of the next unread byte (after AlignToByte).
  size_t BytePosition() const { return Position() >> 3; }

 private:
  friend class BitWindow;

  // A whole 64-bit load while eight bytes remain: the bits past the new
  // count are the stream's own next bits, so the next load ORs in the same.
  __attribute__((always_inline)) static bool RefillWord(uint64_t& cache, const uint8_t*& pos, const uint8_t* end,
                                                        int& bits) {
    if (__builtin_expect(end - pos < 8, 0)) return false;
    uint64_t w;
    std::memcpy(&w, pos, 8);
    cache |= __builtin_bswap64(w) >> bits;
    const int bytes = (63 - bits) >> 3;
    pos += bytes;
    bits += bytes * 8;
    return true;
  }

  void Refill() {
    if (RefillWord(mCache, mPos, mEnd, mBits)) return;
    // Keep at least 32 valid bits.
    while (mBits <= 56) {
      if (mBits <= 32 && mEnd - mPos >= 4) {
        uint32_t w = (uint32_t(mPos[0]) << 24) | (uint32_t(mPos[1]) << 16) | (uint32_t(mPos[2]) << 8) | mPos[3];
        mCache |= uint64_t(w) << (32 - mBits);
        mPos += 4;
        mBits += 32;
      } else if (mPos < mEnd) {
        mCache |= uint64_t(*mPos++) << (56 - mBits);
        mBits += 8;
      } else {
        // Zero padding past the end; counted so Position() stays exact.
        mPadBits += 64 - mBits;
        mBits = 64;
        return;
      }
    }
  }

  const uint8_t* mStart = nullptr;
  const uint8_t* mPos = nullptr;
  const uint8_t* mEnd = nullptr;
  uint64_t mCache = 0;
  int mBits = 0;
  size_t mPadBits = 0;
};

// The reader's cache, position and count copied into locals for a hot loop,
// where the compiler can keep them in registers (a reader reached through a
// reference is read back and stored on every code); Commit() hands them
// back. The same refill, with the reader's own near the end of the range.
class BitWindow {
 public:
  explicit BitWindow(BitReader& br) : mBr(br), mCache(br.mCache), mPos(br.mPos), mEnd(br.mEnd), mBits(br.mBits) {}

  // At least n (up to 56) bits in the cache.
  __attribute__((always_inline)) void Ensure(int n) {
    if (__builtin_expect(mBits < n, 0)) Refill();
  }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(mCache >> (64 - n)); }
  void Skip(int n) {
    mCache <<= n;
    mBits -= n;
  }

  // At least n bits, topped up whether or not they are there already: for
  // loops whose refills come too irregularly to predict, a load on every
  // pass costs less than the mispredicted test.
  __attribute__((always_inline)) void TopUp(int n) {
    if (__builtin_expect(!BitReader::RefillWord(mCache, mPos, mEnd, mBits), 0) && mBits < n) Refill();
  }

  void Commit() {
    mBr.mCache = mCache;
    mBr.mPos = mPos;
    mBr.mBits = mBits;
  }

 private:
  __attribute__((always_inline)) void Refill() {
    if (BitReader::RefillWord(mCache, mPos, mEnd, mBits)) return;
    Commit();
    mBr.Refill();
    mCache = mBr.mCache;
    mPos = mBr.mPos;
    mBits = mBr.mBits;
  }

  BitReader& mBr;
  uint64_t mCache;
  const uint8_t* mPos;
  const uint8_t* mEnd;
  int mBits;
};

}  // namespace StreamDecoder

// An output buffer for kernel tests with guard bytes on both sides: a kernel
// that writes before or past its area changes them. The elements are
// 32-byte aligned, as the decoder's blocks are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sdtest {

template <class T = uint8_t>
class GuardedBuffer {
 public:
  static constexpr size_t kGuardBytes = 64;

  explicit GuardedBuffer(size_t count) : mCount(count), mStorage(2 * kGuardBytes + count * sizeof(T) + 32) {
    const size_t misalign = reinterpret_cast<uintptr_t>(mStorage.data() + kGuardBytes) & 31;
    mOffset = kGuardBytes + (misalign ? 32 - misalign : 0);
    for (size_t i = 0; i < mStorage.size(); ++i) mStorage[i] = Pattern(i);
  }
  GuardedBuffer(GuardedBuffer&&) = default;
  GuardedBuffer& operator=(GuardedBuffer&&) = default;

  T* data() { return reinterpret_cast<T*>(mStorage.data() + mOffset); }
  const T* data() const { return reinterpret_cast<const T*>(mStorage.data() + mOffset); }
  size_t size() const { return mCount; }
  size_t bytes() const { return mCount * sizeof(T); }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }

  // The same contents as other (of the same size).
  void CopyFrom(const GuardedBuffer& other) { std::memcpy(data(), other.data(), bytes()); }
  bool SameAs(const GuardedBuffer& other) const { return std::memcmp(data(), other.data(), bytes()) == 0; }

  // Whether the bytes before and after the elements are as they were made.
  bool GuardsIntact() const {
    for (size_t i = 0; i < mStorage.size(); ++i) {
      if (i == mOffset) i += bytes();
      if (i < mStorage.size() && mStorage[i] != Pattern(i)) return false;
    }
    return true;
  }

 private:
  static uint8_t Pattern(size_t i) { return uint8_t(0xA5 ^ (i * 37)); }

  size_t mCount;
  size_t mOffset = 0;
  std::vector<uint8_t> mStorage;
};

}  // namespace sdtest

// Counted interfaces: the base class of every object that is shared through
// interface references (InterfaceRef.h) instead of shared pointers.
//
// An object starts with no references; whoever creates it takes the first
// one (normally by putting it into an InterfaceRef). AddRef and Release are
// atomic, so references may be taken and dropped on any thread; the object
// deletes itself when the last one goes.
//
// Interfaces are known by 16-byte IDs. QueryInterface answers whether the
// object offers one and hands back its address without counting: a caller
// that keeps the answer takes a reference of its own.
#pragma once

#include <atomic>
#include <cstdint>

namespace tessel {
namespace classref {

// 16 bytes, compared byte for byte. FromWords builds one from the two 64-bit
// words the ID is read as (little-endian: first word in bytes 0 to 7).
struct InterfaceID {
  uint8_t bytes[16];

  static constexpr InterfaceID FromWords(uint64_t first, uint64_t second) {
    InterfaceID id{};
    for (int i = 0; i < 8; ++i) {
      id.bytes[i] = static_cast<uint8_t>(first >> (8 * i));
      id.bytes[8 + i] = static_cast<uint8_t>(second >> (8 * i));
    }
    return id;
  }
  friend constexpr bool operator==(const InterfaceID& a, const InterfaceID& b) {
    for (int i = 0; i < 16; ++i)
      if (a.bytes[i] != b.bytes[i]) return false;
    return true;
  }
};

// QueryInterface's answers.
inline constexpr int32_t kInterfaceFound = 0;
inline constexpr int32_t kErrorNoInterface = static_cast<int32_t>(0xA00A0001u);

// The base interface's own ID: every Unknown answers it.
inline constexpr InterfaceID kUnknownInterfaceID =
    InterfaceID::FromWords(0x4E1F0C2B9A7D3E65ull, 0xB38D61F4A25C07E9ull);

class Unknown {
 public:
  // Slot order matters to code that calls through the table: AddRef,
  // Release, destructor, QueryInterface, GetUnknown, GetUnknownRef.

  // Adds one reference; answers the count after it.
  virtual uint32_t AddRef();
  // Drops one reference and deletes the object when it was the last;
  // answers the count after it (0: the object is gone).
  virtual uint32_t Release();
  virtual ~Unknown();

  // Writes the object as the interface `id` into *outInterface and answers
  // kInterfaceFound, or writes null and answers kErrorNoInterface. No
  // reference is added. The base offers kUnknownInterfaceID only; classes
  // that offer more override this and fall back to it.
  virtual int32_t QueryInterface(const InterfaceID& id, void** outInterface);
  // The object as its base interface, without counting.
  virtual Unknown* GetUnknown();
  // Stores GetUnknown() in *outRef and adds a reference through it when it
  // is not null; the caller then owns that reference.
  virtual void GetUnknownRef(Unknown** outRef);

  // The current count; for tests and diagnostics only (it can change at once).
  uint32_t RefCount() const { return mRefCount.load(std::memory_order_acquire); }

 protected:
  Unknown() = default;
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;

 private:
  std::atomic<uint32_t> mRefCount{0};
};

}  // namespace classref
}  // namespace tessel

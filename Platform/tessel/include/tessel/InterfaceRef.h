// InterfaceRef<T>: a counted reference to a tessel::classref::Unknown object
// (or an interface derived from it). Copying adds a reference, destroying or
// resetting drops one, moving hands the reference over. Dereferencing an
// empty reference throws NullInterfaceException instead of crashing, so a
// caller that cannot rule it out can catch it.
#pragma once

#include <stdexcept>
#include <utility>

#include "tessel/Unknown.h"

namespace tessel {
namespace classref {

class NullInterfaceException : public std::logic_error {
 public:
  NullInterfaceException() : std::logic_error("an empty interface reference was dereferenced") {}
};

template <class T>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  // Takes a reference of its own to object (none for null).
  explicit InterfaceRef(T* object) : mObject(object) {
    if (mObject) mObject->AddRef();
  }
  // Takes over a reference the caller already owns (from GetUnknownRef, say)
  // without adding one.
  static InterfaceRef Adopt(T* object) {
    InterfaceRef ref;
    ref.mObject = object;
    return ref;
  }

  InterfaceRef(const InterfaceRef& other) : InterfaceRef(other.mObject) {}
  InterfaceRef(InterfaceRef&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
  template <class U>
  InterfaceRef(const InterfaceRef<U>& other) : InterfaceRef(other.Get()) {}
  InterfaceRef& operator=(InterfaceRef other) noexcept {
    std::swap(mObject, other.mObject);
    return *this;
  }
  ~InterfaceRef() { Reset(); }

  // Drops the reference (if any) and becomes empty.
  void Reset() {
    if (T* object = std::exchange(mObject, nullptr)) object->Release();
  }
  // Gives up the reference without dropping it; the caller owns it now.
  T* Detach() { return std::exchange(mObject, nullptr); }

  // The object, or null; never throws.
  T* Get() const { return mObject; }
  T& operator*() const { return *Checked(); }
  T* operator->() const { return Checked(); }
  explicit operator bool() const { return mObject != nullptr; }

  friend bool operator==(const InterfaceRef& a, const InterfaceRef& b) { return a.mObject == b.mObject; }

 private:
  T* Checked() const {
    if (!mObject) throw NullInterfaceException();
    return mObject;
  }

  T* mObject = nullptr;
};

// Asks object for the interface `id` and gives a counted reference to it as
// T, or an empty reference when the object does not offer it (or is null).
template <class T>
InterfaceRef<T> QueryInterfaceRef(Unknown* object, const InterfaceID& id) {
  void* found = nullptr;
  if (!object || object->QueryInterface(id, &found) != kInterfaceFound || !found) return {};
  return InterfaceRef<T>(static_cast<T*>(found));
}

}  // namespace classref
}  // namespace tessel

#include "tessel/Unknown.h"

namespace tessel {
namespace classref {

uint32_t Unknown::AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t Unknown::Release() {
  // acq_rel: the thread that deletes sees every write made under the other
  // references before they were dropped.
  const uint32_t before = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
  if (before == 1) delete this;
  return before - 1;
}

Unknown::~Unknown() = default;

int32_t Unknown::QueryInterface(const InterfaceID& id, void** outInterface) {
  if (!outInterface) return kErrorNoInterface;
  if (id == kUnknownInterfaceID) {
    *outInterface = GetUnknown();
    return kInterfaceFound;
  }
  *outInterface = nullptr;
  return kErrorNoInterface;
}

Unknown* Unknown::GetUnknown() { return this; }

void Unknown::GetUnknownRef(Unknown** outRef) {
  if (!outRef) return;
  *outRef = GetUnknown();
  if (*outRef) (*outRef)->AddRef();
}

}  // namespace classref
}  // namespace tessel

#include "clip/MaterialLookup.h"

#include <algorithm>

namespace Qelvex {

namespace {

const CardMaterial* ByUmid(tessel::UTF16StringView umid, const CardMaterialList& materials) {
  const auto it =
      std::find_if(materials.begin(), materials.end(), [&](const CardMaterial& m) { return m.umid == umid; });
  return it == materials.end() ? nullptr : &*it;
}

}  // namespace

bool FindMaterialByFileName(const CardMaterialList& materials, tessel::UTF16StringView fileName,
                            CardMaterial& material) {
  for (const auto& m : materials) {
    if (m.kind == kMaterialClip && m.essencePath.find(fileName) != tessel::UTF16String::npos) {
      material = m;
      return true;
    }
  }
  return false;
}

bool FindMaterialByUmid(tessel::UTF16StringView umid, const CardMaterialList& materials, CardMaterial& material) {
  const CardMaterial* m = ByUmid(umid, materials);
  if (m == nullptr) return false;
  material = *m;
  return true;
}

bool TakeComponentsPresent(const CardMaterial& take, const CardMaterialList& materials) {
  return std::all_of(take.componentUmids.begin(), take.componentUmids.end(),
                     [&](const tessel::UTF16String& umid) { return ByUmid(umid, materials) != nullptr; });
}

}  // namespace Qelvex

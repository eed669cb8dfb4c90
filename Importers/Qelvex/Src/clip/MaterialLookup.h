// Finding materials of a card index by file name and by umid.
#pragma once

#include "clip/CardMaterial.h"
#include "tessel/String.h"

namespace Qelvex {

// The first clip whose essence path contains fileName anywhere (code units
// compared exactly). A name is matched as a substring, so "C0001.MP4" also
// matches ".../XC0001.MP4" when that clip comes first; an empty name matches
// the first clip.
bool FindMaterialByFileName(const CardMaterialList& materials, tessel::UTF16StringView fileName,
                            CardMaterial& material);

// The first material of any kind whose umid equals umid exactly.
bool FindMaterialByUmid(tessel::UTF16StringView umid, const CardMaterialList& materials, CardMaterial& material);

// True when every component of the take is among materials; stops at the
// first that is not.
bool TakeComponentsPresent(const CardMaterial& take, const CardMaterialList& materials);

}  // namespace Qelvex

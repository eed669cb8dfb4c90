// One entry of a card index: a clip, a take or another material.
#pragma once

#include <cstdint>
#include <vector>

#include "clip/CardLayout.h"
#include "tessel/String.h"

namespace Qelvex {

struct CardMaterial {
  tessel::UTF16String umid;  // as written in the index
  std::uint32_t kind = kMaterialOther;
  tessel::UTF16String essencePath;                  // clip: the MP4 file (first Component)
  tessel::UTF16String xmlPath;                      // clip: RelevantInfo of type XML; take: its first RelevantInfo
  tessel::UTF16String bimPath;                      // clip: RelevantInfo of type BiM
  tessel::UTF16String ppnPath;                      // clip: RelevantInfo of type PPN
  tessel::UTF16String materialPath;                 // the Material's own uri (a take's playlist)
  std::uint32_t duration = 0;                       // clip: first Component's dur, in frames
  std::uint32_t frameOffset = 0;                    // clip: BiM offset, the clip's first frame in its MP4 file
  std::vector<tessel::UTF16String> componentUmids;  // take: its clips, in order

  bool operator==(const CardMaterial&) const = default;
};

using CardMaterialList = std::vector<CardMaterial>;

}  // namespace Qelvex

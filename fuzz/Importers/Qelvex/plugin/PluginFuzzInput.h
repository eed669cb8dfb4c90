// The input of the whole-plug-in fuzz target: the files of a one-clip take,
// one after another, each followed by the separator. Missing files at the
// end are not written. The BiM file gets its timecode block's offset in
// zeros before its bytes, so that an input stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pluginfuzz {

inline constexpr std::string_view kSeparator = "#@QELVEX-FILE@#";
inline constexpr std::uint64_t kBimPadding = 0x1000C;

// Where each part goes, relative to the folder that holds the card.
inline const std::vector<std::string>& PartPaths() {
  static const std::vector<std::string> paths = {
      "CARD/BPAV/MEDIAPRO.XML",
      "CARD/BPAV/TAKR/T0001/T0001.SMI",
      "CARD/BPAV/CLPR/C0001/C0001M01.XML",
      "CARD/BPAV/CLPR/C0001/C0001I01.PPN",
      "CARD/BPAV/CLPR/C0001/C0001R01.BIM",
      "CARD/BPAV/CLPR/C0001/C0001.MP4",
  };
  return paths;
}
inline constexpr std::size_t kBimPart = 4;
inline constexpr std::size_t kMp4Part = 5;

// Splits data at the separators; the last part runs to the end.
inline std::vector<std::string_view> SplitParts(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (parts.size() + 1 < PartPaths().size()) {
    const std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(rest);
  return parts;
}

}  // namespace pluginfuzz

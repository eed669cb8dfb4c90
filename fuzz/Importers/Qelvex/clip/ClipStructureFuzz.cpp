// libFuzzer target: a card whose index and take playlist are any bytes
// (split at the first NUL), opened through every clip name the index might
// hold. The list built must never point outside the card folder, and its
// frame numbers must run on without wrapping.
#include <unistd.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "clip/CardLayout.h"
#include "clip/MediaFileList.h"

namespace {

// One folder per process, rewritten for every input and removed at exit.
std::filesystem::path CardFolder() {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qelvex-clip-fuzz-" + std::to_string(::getpid()));
  return dir;
}

void RemoveCardFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(CardFolder(), ignored);
}

void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::filesystem::create_directories(path.parent_path());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xercesc::XMLPlatformUtils::Initialize();
  CardFolder();  // made before the handler is registered, so it outlives it
  std::atexit(RemoveCardFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path card = CardFolder() / "cards/card1";
  std::size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  WriteFile(card / "BPAV/MEDIAPRO.XML", data, split);
  const std::size_t rest = split < size ? split + 1 : size;
  WriteFile(card / "BPAV/TAKR/T0001/T0001.SMI", data + rest, size - rest);

  const std::u16string root = tessel::utility::UTF8to16((card / "BPAV/").string());
  const std::u16string cards = tessel::utility::UTF8to16((CardFolder() / "cards/").string());
  for (const char* name : {"C0001", "C0002", "X", ""}) {
    const std::string clip = std::string(name) + ".MP4";
    Qelvex::MediaFileList list;
    if (!Qelvex::BuildMediaFileList(root + u"CLPR/" + tessel::utility::UTF8to16(clip), list)) continue;
    std::uint64_t next = 0;
    for (const auto& d : list) {
      for (const auto* path : {&d.mediaPath, &d.ppnPath, &d.xmlPath, &d.bimPath}) {
        if (path->empty()) continue;
        // Everything stays among the cards, and never climbs.
        if (path->compare(0, cards.size(), cards) != 0 || path->find(u"/../") != std::u16string::npos) std::abort();
      }
      // Before the files are opened every one is kept, each starting where
      // the one before ends (at the last frame number at most).
      if (d.startFrame != std::min<std::uint64_t>(next, 0xFFFFFFFFu)) std::abort();
      next += d.frameCount;
    }
  }
  return 0;
}

#include "Missing.h"

#include <cstdio>

#include "CardCatalog.h"

namespace QelvexCli {

std::vector<std::string> MissingParts(const std::string& clipFile) {
  const CardCatalog catalog = CardCatalog::ForClipFile(clipFile);
  const CardClip* clip = catalog.ClipByFile(clipFile);
  if (!clip) return {};
  return catalog.RecordingOf(*clip).missing;
}

void ReportMissing(const std::string& clipFile, const std::vector<std::string>& missing) {
  std::fflush(stdout);
  for (const std::string& m : missing) std::fprintf(stderr, "qelvex: warning: %s: %s\n", clipFile.c_str(), m.c_str());
}

std::string NotACardText() {
  return "no camera card here: a card is a folder holding BPAV/MEDIAPRO.XML; give a card's folder or the folder "
         "that holds the cards";
}

}  // namespace QelvexCli

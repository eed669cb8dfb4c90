#include "CardRecordings.h"

#include <filesystem>

#include "CardCatalog.h"
#include "CommandError.h"
#include "Missing.h"

namespace QelvexCli {

namespace fs = std::filesystem;

std::vector<CardRecording> CardRecordings(const std::string& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error))
    throw Failure(folder + ": " +
                  (fs::exists(folder, error) ? "is not a folder; give a card's folder"
                                             : "no such folder; give a card's folder"));
  const CardCatalog catalog = CardCatalog::Read(folder);
  if (catalog.Asked().empty()) throw Failure(folder + ": " + NotACardText());
  std::vector<CardRecording> recordings;
  for (const Recording& r : catalog.Recordings())
    if (!r.files.empty()) recordings.push_back({r.name, r.files.front()->mp4.string()});
  if (recordings.empty()) throw Failure(folder + ": the card lists no clip");
  return recordings;
}

}  // namespace QelvexCli

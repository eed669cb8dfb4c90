// Localised texts.
//
// A key names a path and carries its default text after the first '=':
// "$$$/Area/Item/Name=Default text". Lookup answers the translation loaded
// for the path (the part before '='), or the default text when there is none.
// A key without '=' answers itself, so a missing default shows up plainly.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "tessel/String.h"

namespace tessel {
namespace config {

class Localizer {
 public:
  // The process-wide localiser.
  static Localizer& Get();

  UTF16String GetLocalizedString(std::string_view key) const;
  // Same, as UTF-8.
  std::string GetLocalizedUTF8(std::string_view key) const;

  // Translation table, loaded by the host. Each line of `table` (UTF-8, LF or
  // CRLF ends) reads "$$$/path=text"; blank lines and lines starting with '#'
  // are skipped, and a later line for the same path wins. Answers the number
  // of translations taken.
  size_t LoadTranslationTable(std::string_view table);
  void SetTranslation(std::string_view path, UTF16StringView text);
  void ClearTranslations();

  // The path part of a key (everything before the first '=').
  static std::string_view KeyPath(std::string_view key);
  // The default text of a key (everything after the first '='), or the key.
  static std::string_view KeyDefault(std::string_view key);

 private:
  Localizer() = default;
  mutable std::mutex mMutex;
  std::map<std::string, UTF16String, std::less<>> mTranslations;
};

}  // namespace config
}  // namespace tessel

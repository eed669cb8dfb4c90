#include "tessel/Localizer.h"

namespace tessel {
namespace config {

Localizer& Localizer::Get() {
  static Localizer* localizer = new Localizer;  // outlives every static user
  return *localizer;
}

std::string_view Localizer::KeyPath(std::string_view key) {
  const size_t eq = key.find('=');
  return eq == std::string_view::npos ? key : key.substr(0, eq);
}

std::string_view Localizer::KeyDefault(std::string_view key) {
  const size_t eq = key.find('=');
  return eq == std::string_view::npos ? key : key.substr(eq + 1);
}

UTF16String Localizer::GetLocalizedString(std::string_view key) const {
  {
    std::lock_guard lock(mMutex);
    auto it = mTranslations.find(KeyPath(key));
    if (it != mTranslations.end()) return it->second;
  }
  return utility::UTF8to16(KeyDefault(key));
}

std::string Localizer::GetLocalizedUTF8(std::string_view key) const {
  return utility::UTF16to8(GetLocalizedString(key));
}

size_t Localizer::LoadTranslationTable(std::string_view table) {
  size_t taken = 0;
  while (!table.empty()) {
    const size_t nl = table.find('\n');
    std::string_view line = table.substr(0, nl);
    table = nl == std::string_view::npos ? std::string_view{} : table.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    SetTranslation(line.substr(0, eq), utility::UTF8to16(line.substr(eq + 1)));
    ++taken;
  }
  return taken;
}

void Localizer::SetTranslation(std::string_view path, UTF16StringView text) {
  std::lock_guard lock(mMutex);
  mTranslations.insert_or_assign(std::string(KeyPath(path)), UTF16String(text));
}

void Localizer::ClearTranslations() {
  std::lock_guard lock(mMutex);
  mTranslations.clear();
}

}  // namespace config
}  // namespace tessel

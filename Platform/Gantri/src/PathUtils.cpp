#include "Gantri/PathUtils.h"

namespace Gantri::PathUtils {

using tessel::UTF16String;
using tessel::UTF16StringView;

UTF16String GetFullDirectoryPart(UTF16StringView path) {
  const auto pos = path.rfind(kPathSeparator);
  if (pos == UTF16StringView::npos) return {};
  return UTF16String(path.substr(0, pos + 1));
}

UTF16String GetFullFilePart(UTF16StringView path) {
  const auto pos = path.rfind(kPathSeparator);
  if (pos == UTF16StringView::npos) return UTF16String(path);
  return UTF16String(path.substr(pos + 1));
}

UTF16String GetFileNamePart(UTF16StringView path) {
  const UTF16String file = GetFullFilePart(path);
  const auto dot = file.rfind(kExtension);
  if (dot == UTF16String::npos || dot == 0) return file;
  return file.substr(0, dot);
}

UTF16String GetExtensionPart(UTF16StringView path) {
  const UTF16String file = GetFullFilePart(path);
  const auto dot = file.rfind(kExtension);
  if (dot == UTF16String::npos || dot == 0) return {};
  return file.substr(dot + 1);
}

bool HasTrailingSeparator(UTF16StringView path) { return !path.empty() && path.back() == kPathSeparator; }

UTF16String Append(UTF16StringView folder, UTF16StringView name) {
  UTF16String out(folder);
  while (!name.empty() && name.front() == kPathSeparator) name.remove_prefix(1);
  if (!out.empty() && !HasTrailingSeparator(out)) out.push_back(kPathSeparator);
  out.append(name);
  return out;
}

std::string ToDisplayString(UTF16StringView path) { return tessel::utility::UTF16to8(path); }

std::string ToNativePath(UTF16StringView path) { return tessel::utility::UTF16to8(path); }

UTF16String FromNativePath(const std::string& native) { return tessel::utility::UTF8to16(native); }

}  // namespace Gantri::PathUtils

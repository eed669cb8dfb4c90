#include "clip/CardLayout.h"

#include "Gantri/PathUtils.h"

namespace Qelvex {

using Gantri::PathUtils::kExtension;
using Gantri::PathUtils::kPathSeparator;
using tessel::UTF16String;
using tessel::UTF16StringView;

namespace {

UTF16String Folder(const char16_t* name) {
  UTF16String s(1, kPathSeparator);
  s += name;
  return s;
}

UTF16String FolderWithSeparator(const char16_t* name) {
  UTF16String s = Folder(name);
  s.push_back(kPathSeparator);
  return s;
}

const UTF16String& IndexFileName() {
  static const UTF16String name = UTF16String(u"MEDIAPRO") + kExtension + u"XML";
  return name;
}

bool IsSlash(tessel::UTF16Char c) { return c == u'/' || c == u'\\'; }

}  // namespace

// Function-local so that other files' static initialisers may use them.
const UTF16String& CardFolderMarker() {
  static const UTF16String marker = Folder(u"BPAV");
  return marker;
}
const UTF16String& ClipFolderMarker() {
  static const UTF16String marker = FolderWithSeparator(u"CLPR");
  return marker;
}
const UTF16String& TakeFolderMarker() {
  static const UTF16String marker = FolderWithSeparator(u"TAKR");
  return marker;
}

UTF16String CardRoot(UTF16StringView path) {
  const auto p = path.find(CardFolderMarker());
  if (p == UTF16StringView::npos) return Gantri::PathUtils::GetFullDirectoryPart(path);
  const std::size_t length = p + CardFolderMarker().size() + 1;
  return UTF16String(path.substr(0, length < path.size() ? length : path.size()));
}

UTF16String CardIndexPath(UTF16StringView root) { return UTF16String(root) + IndexFileName(); }

UTF16String CardContainer(UTF16StringView path) {
  const auto p = path.find(CardFolderMarker());
  if (p == UTF16StringView::npos || p == 0) return {};
  const auto q = path.rfind(kPathSeparator, p - 1);
  if (q == UTF16StringView::npos || q == 0) return {};
  return UTF16String(path.substr(0, q));
}

UTF16String SiblingCardIndexPath(UTF16StringView cardFolder) {
  UTF16String s(cardFolder);
  s += CardFolderMarker();
  s.push_back(kPathSeparator);
  s += IndexFileName();
  return s;
}

bool ResolveMaterialUri(UTF16StringView root, UTF16StringView uri, UTF16String& path) {
  if (uri.size() < 2) return false;
  // Absolute uris ("/etc/x", "C:/x") name places off the card, whatever the
  // dropped pair would leave.
  if (IsSlash(uri[0]) || uri[1] == u':') return false;
  UTF16String rest(uri.substr(2));
  for (auto& c : rest) {
    if (IsSlash(c)) c = kPathSeparator;
  }
  // The uri must stay inside the card folder: no absolute remainder, no
  // segment that climbs out of it.
  if (!rest.empty() && rest.front() == kPathSeparator) return false;
  std::size_t start = 0;
  while (start <= rest.size()) {
    const auto end = rest.find(kPathSeparator, start);
    const auto segment =
        UTF16StringView(rest).substr(start, end == UTF16String::npos ? UTF16String::npos : end - start);
    if (segment == u"..") return false;
    if (end == UTF16String::npos) break;
    start = end + 1;
  }
  path = UTF16String(root) + rest;
  return true;
}

MaterialKind ClassifyMaterialPath(UTF16StringView path) {
  if (path.find(TakeFolderMarker()) != UTF16StringView::npos) return kMaterialTake;
  if (path.find(ClipFolderMarker()) != UTF16StringView::npos) return kMaterialClip;
  return kMaterialOther;
}

}  // namespace Qelvex

#include "clip/TakePlaylist.h"

#include "xml/XMLElements.h"
#include "xml/XMLParse.h"

namespace Qelvex {

using tessel::UTF16String;

namespace {

const UTF16String kSmil = u"smil";
const UTF16String kBody = u"body";
const UTF16String kPar = u"par";
const UTF16String kRef = u"ref";
const UTF16String kSrc = u"src";
const UTF16String kClipEnd = u"clipEnd";

}  // namespace

void ReadTakePlaylist(const UTF16String& path, std::vector<UTF16String>& umids, bool& complete) {
  complete = true;
  XMLParserPtr parser = MakeXMLParser();
  if (!parser) return;
  xercesc::DOMDocument* doc = nullptr;
  if (!ParseXMLFile(*parser, path.c_str(), doc)) return;
  try {
    const xercesc::DOMElement* smil = doc->getDocumentElement();
    if (smil == nullptr || !smil->hasChildNodes() || tessel::UTF16StringView(smil->getTagName()) != kSmil) return;
    const auto* par = FindChildElement(FindChildElement(smil, kBody), kPar);
    for (auto* ref = FindChildElement(par, kRef); ref; ref = FindNextSiblingElement(ref, kRef.c_str())) {
      UTF16String src;
      GetAttributeValue(ref, kSrc, src);
      const auto colon = src.rfind(u':');
      if (colon != UTF16String::npos) umids.push_back(src.substr(colon + 1));
      UTF16String clipEnd;
      GetAttributeValue(ref, kClipEnd, clipEnd);
      if (clipEnd.empty()) complete = false;
    }
  } catch (...) {
  }
}

}  // namespace Qelvex

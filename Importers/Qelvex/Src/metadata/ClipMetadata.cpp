#include "metadata/ClipMetadata.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "tessel/Localizer.h"
#include "xml/XMLElements.h"

namespace Qelvex {

namespace {

using tessel::UTF16String;
using tessel::UTF16StringView;

constexpr char kCaptionKey[] =
    "$$$/Vstl/Importers/XDCAMEX/kResAnalysisDetailscaption=XDCAM EX non-temporal metadata:";

constexpr const char16_t* kDetailElements[] = {u"Title",   u"Creator",  u"Description", u"Device",
                                               u"lib:Alias", u"usAscii", u"VideoFormat", u"AudioFormat"};

UTF16StringView View(const XMLCh* s) { return s ? UTF16StringView(s) : UTF16StringView(); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Appends text with every run of white space made one blank.
void AppendCollapsed(UTF16String& out, UTF16StringView text) {
  for (char16_t c : text) {
    if (IsBlank(c)) {
      if (!out.empty() && out.back() != u' ') out += u' ';
    } else {
      out += c;
    }
  }
}

UTF16String OwnText(const xercesc::DOMElement* element) {
  UTF16String text;
  for (const xercesc::DOMNode* n = element->getFirstChild(); n; n = n->getNextSibling()) {
    auto type = n->getNodeType();
    if (type == xercesc::DOMNode::TEXT_NODE || type == xercesc::DOMNode::CDATA_SECTION_NODE) {
      if (!text.empty() && text.back() != u' ') text += u' ';
      AppendCollapsed(text, View(n->getNodeValue()));
    }
  }
  while (!text.empty() && text.back() == u' ') text.pop_back();
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == u' ') ++lead;
  return text.substr(lead);
}

bool IsNamespaceDeclaration(UTF16StringView name) {
  return name == u"xmlns" || name.substr(0, 6) == u"xmlns:";
}

bool IsDetailElement(UTF16StringView name) {
  for (const char16_t* n : kDetailElements)
    if (name == n) return true;
  return false;
}

// " name=\"value\"" for each attribute but namespace declarations.
void AppendAttributes(UTF16String& out, const xercesc::DOMElement* element) {
  const xercesc::DOMNamedNodeMap* attrs = element->getAttributes();
  for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
    const xercesc::DOMNode* a = attrs->item(i);
    UTF16StringView name = View(a->getNodeName());
    if (IsNamespaceDeclaration(name)) continue;
    out += u' ';
    out += name;
    out += u"=\"";
    AppendCollapsed(out, View(a->getNodeValue()));
    out += u'"';
  }
}

// The element's own text, or else a summary of its child elements that get
// no line of their own (VideoFormat's VideoFrame and VideoLayout, say), so
// that a line shows what the element holds.
UTF16String DetailLine(const xercesc::DOMElement* element) {
  UTF16String line = u"    ";
  line += View(element->getTagName());
  AppendAttributes(line, element);
  UTF16String text = OwnText(element);
  if (text.empty()) {
    for (const xercesc::DOMElement* c = element->getFirstElementChild(); c; c = c->getNextElementSibling()) {
      UTF16StringView name = View(c->getTagName());
      if (IsDetailElement(name)) continue;
      if (!text.empty()) text += u"; ";
      text += name;
      AppendAttributes(text, c);
      UTF16String own = OwnText(c);
      if (!own.empty()) {
        text += u" \"";
        text += own;
        text += u'"';
      }
    }
  }
  if (!text.empty()) {
    line += u": ";
    line += text;
  }
  line += u'\n';
  return line;
}

}  // namespace

bool LoadClipMetadata(const UTF16String& xmlPath, ClipMetadataDocument& document) {
  if (xmlPath.empty()) return false;
  XMLParserPtr parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  if (!parser || !ParseXMLFile(*parser, xmlPath.c_str(), doc) || !doc) return false;
  xercesc::DOMElement* root = doc->getDocumentElement();
  if (!root || View(root->getTagName()) != u"NonRealTimeMeta") return false;
  document.parser = std::move(parser);
  document.root = root;
  return true;
}

std::string BuildAnalysisDetails(const xercesc::DOMElement* root) {
  UTF16String text = tessel::config::Localizer::Get().GetLocalizedString(kCaptionKey);
  text += u'\n';
  if (root) {
    for (const char16_t* name : kDetailElements) {
      const xercesc::DOMNodeList* found = root->getElementsByTagName(name);
      for (XMLSize_t i = 0; found && i < found->getLength(); ++i) {
        const auto* element = static_cast<const xercesc::DOMElement*>(found->item(i));
        text += DetailLine(element);
      }
    }
  }
  return tessel::utility::UTF16to8(text);
}

bool FindCreationDate(const xercesc::DOMElement* root, UTF16String& value) {
  if (!root) return false;
  const xercesc::DOMNodeList* found = root->getElementsByTagName(u"CreationDate");
  if (!found || found->getLength() == 0) return false;
  UTF16String date;
  GetAttributeValue(found->item(0), u"value", date);
  if (date.empty()) return false;
  value = date;
  return true;
}

}  // namespace Qelvex

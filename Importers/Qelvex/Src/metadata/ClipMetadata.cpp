#include "metadata/ClipMetadata.h"

#include <array>
#include <iterator>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "tessel/Localizer.h"
#include "xml/XMLElements.h"

namespace Qelvex {

namespace {

using tessel::UTF16String;
using tessel::UTF16StringView;

constexpr char kCaptionKey[] =
    "$$$/Vstl/Importers/XDCAMEX/kResAnalysisDetailscaption=XDCAM EX non-temporal metadata:";

constexpr const char16_t* kDetailElements[] = {u"Title",     u"Creator", u"Description", u"Device",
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

bool IsNamespaceDeclaration(UTF16StringView name) { return name == u"xmlns" || name.substr(0, 6) == u"xmlns:"; }

constexpr std::size_t kNotDetail = std::size(kDetailElements);

std::size_t DetailIndex(UTF16StringView name) {
  for (std::size_t i = 0; i < kNotDetail; ++i)
    if (name == kDetailElements[i]) return i;
  return kNotDetail;
}

bool IsDetailElement(UTF16StringView name) { return DetailIndex(name) != kNotDetail; }

// Calls visit with each element below root in document order, until it
// answers false. Follows the sibling and parent links, one step per node: a
// node list from getElementsByTagName restarts its search from root whenever
// it is asked for an item before the last one it found (and asking its
// length finds the last), so a loop over it is quadratic.
template <class Visit>
void ForEachElementBelow(const xercesc::DOMElement* root, Visit visit) {
  const xercesc::DOMNode* node = root->getFirstChild();
  while (node != nullptr) {
    if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
        !visit(static_cast<const xercesc::DOMElement*>(node))) {
      return;
    }
    if (const xercesc::DOMNode* child = node->getFirstChild()) {
      node = child;
      continue;
    }
    while (node != root && node->getNextSibling() == nullptr) node = node->getParentNode();
    if (node == root) return;
    node = node->getNextSibling();
  }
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
    // One walk, each line kept with its name's, then the names in turn.
    std::array<UTF16String, kNotDetail> lines;
    ForEachElementBelow(root, [&](const xercesc::DOMElement* element) {
      const std::size_t i = DetailIndex(View(element->getTagName()));
      if (i != kNotDetail) lines[i] += DetailLine(element);
      return true;
    });
    for (const UTF16String& named : lines) text += named;
  }
  return tessel::utility::UTF16to8(text);
}

bool FindCreationDate(const xercesc::DOMElement* root, UTF16String& value) {
  if (!root) return false;
  const xercesc::DOMElement* found = nullptr;
  ForEachElementBelow(root, [&](const xercesc::DOMElement* element) {
    if (View(element->getTagName()) == u"CreationDate") found = element;
    return found == nullptr;
  });
  if (!found) return false;
  UTF16String date;
  GetAttributeValue(found, u"value", date);
  if (date.empty()) return false;
  value = date;
  return true;
}

}  // namespace Qelvex

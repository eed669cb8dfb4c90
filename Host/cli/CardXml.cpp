#include "CardXml.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace QelvexCli {
namespace {

constexpr std::uintmax_t kLargestFile = std::uintmax_t(64) << 20;

class FirstErrorLine : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& e) override { Keep(e); }
  void fatalError(const xercesc::SAXParseException& e) override { Keep(e); }
  void resetErrors() override {}
  int Line() const { return mLine; }

 private:
  void Keep(const xercesc::SAXParseException& e) {
    if (mLine == 0) mLine = std::max(1, int(e.getLineNumber()));
  }
  int mLine = 0;
};

std::string Utf8(const XMLCh* text) {
  if (!text) return "";
  char* bytes = xercesc::XMLString::transcode(text);
  std::string out = bytes ? bytes : "";
  xercesc::XMLString::release(&bytes);
  return out;
}

std::string LocalName(const std::string& name) {
  const size_t colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

void Convert(const xercesc::DOMElement* from, XmlElement& to) {
  to.name = LocalName(Utf8(from->getTagName()));
  const xercesc::DOMNamedNodeMap* attributes = from->getAttributes();
  for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
    const xercesc::DOMNode* a = attributes->item(i);
    to.attributes[Utf8(a->getNodeName())] = Utf8(a->getNodeValue());
  }
  for (const xercesc::DOMElement* c = from->getFirstElementChild(); c; c = c->getNextElementSibling()) {
    to.children.emplace_back();
    Convert(c, to.children.back());
  }
}

}  // namespace

const XmlElement* XmlElement::Child(const std::string& childName) const {
  for (const XmlElement& c : children)
    if (c.name == childName) return &c;
  return nullptr;
}

std::vector<const XmlElement*> XmlElement::Children(const std::string& childName) const {
  std::vector<const XmlElement*> out;
  for (const XmlElement& c : children)
    if (c.name == childName) out.push_back(&c);
  return out;
}

std::string XmlElement::Attribute(const std::string& attribute) const {
  const auto it = attributes.find(attribute);
  return it == attributes.end() ? std::string() : it->second;
}

XmlFile ReadXmlFile(const std::string& path) {
  XmlFile result;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || !std::filesystem::is_regular_file(path, error)) return result;
  result.found = true;
  if (size > kLargestFile) {
    result.errorLine = 1;
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Xerces counts its users; the importer in this process is one of them.
  static std::once_flag started;
  std::call_once(started, [] { xercesc::XMLPlatformUtils::Initialize(); });
  try {
    xercesc::SecurityManager limits;
    limits.setEntityExpansionLimit(1000);
    xercesc::XercesDOMParser parser;
    parser.setSecurityManager(&limits);
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    FirstErrorLine errors;
    parser.setErrorHandler(&errors);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "card file");
    parser.parse(source);
    result.errorLine = errors.Line();
    const xercesc::DOMDocument* document = parser.getDocument();
    const xercesc::DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (result.errorLine == 0 && !root) result.errorLine = 1;
    if (result.errorLine == 0) Convert(root, result.root);
  } catch (...) {
    if (result.errorLine == 0) result.errorLine = 1;
  }
  return result;
}

}  // namespace QelvexCli

// libFuzzer target: any bytes as an XML file, parsed as every card file is,
// then walked the ways the plug-in walks documents: element by element with
// the lookup helpers, by the analysis-details and creation-date readers, and
// by the library's own recursive import and serialisation that the copy
// uses. A parsed document never nests deeper than the limit.
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "metadata/ClipMetadata.h"
#include "xml/XMLElements.h"
#include "xml/XMLParse.h"

namespace {

std::filesystem::path DocumentPath() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qelvex-xml-fuzz-" + std::to_string(::getpid()) + ".xml");
  return path;
}

void RemoveDocument() {
  std::error_code ignored;
  std::filesystem::remove(DocumentPath(), ignored);
}

// The deepest element below node, node's own depth being 1; without
// recursion, so that it measures what a recursive walk would not survive.
std::size_t Depth(const xercesc::DOMNode* top) {
  std::size_t depth = 1, deepest = 1;
  const xercesc::DOMNode* node = top->getFirstChild();
  if (node) ++depth;
  while (node) {
    if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && depth > deepest) deepest = depth;
    if (const xercesc::DOMNode* child = node->getFirstChild()) {
      node = child;
      ++depth;
      continue;
    }
    while (node != top && !node->getNextSibling()) {
      node = node->getParentNode();
      --depth;
    }
    if (node == top) break;
    node = node->getNextSibling();
  }
  return deepest;
}

// Every element reached by the lookup helpers, looking each one's children up
// by their own names and reading each attribute as text and as a number.
void WalkWithHelpers(const xercesc::DOMElement* element, std::size_t budget) {
  for (const xercesc::DOMNode* n = element->getFirstChild(); n && budget; n = n->getNextSibling(), --budget) {
    if (n->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
    const tessel::UTF16String name = n->getNodeName();
    const xercesc::DOMElement* first = Qelvex::FindChildElement(element, name);
    if (!first) std::abort();  // n itself has that name
    Qelvex::FindNextSiblingElement(first, name.c_str());
    if (const xercesc::DOMNamedNodeMap* attributes = n->getAttributes()) {
      for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        const tessel::UTF16String attribute = attributes->item(i)->getNodeName();
        tessel::UTF16String text;
        std::uint32_t number = 0;
        Qelvex::GetAttributeValue(n, attribute, text);
        Qelvex::GetAttributeUnsigned(n, attribute, number);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xercesc::XMLPlatformUtils::Initialize();
  DocumentPath();
  std::atexit(RemoveDocument);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (FILE* f = std::fopen(DocumentPath().c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  Qelvex::XMLParserPtr parser = Qelvex::MakeXMLParser();
  xercesc::DOMDocument* document = nullptr;
  const std::u16string path = tessel::utility::UTF8to16(DocumentPath().string());
  if (!parser || !Qelvex::ParseXMLFile(*parser, path.c_str(), document)) return 0;
  xercesc::DOMElement* root = document->getDocumentElement();
  if (!root) return 0;
  if (Depth(root) > Qelvex::kXMLNestingLimit) std::abort();

  WalkWithHelpers(root, 10000);
  Qelvex::BuildAnalysisDetails(root);
  tessel::UTF16String date;
  Qelvex::FindCreationDate(root, date);

  // What the copy does with a card index: import the tree into another
  // document and write that out.
  try {
    xercesc::DOMImplementation* impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    xercesc::DOMDocument* copy = impl->createDocument();
    copy->appendChild(copy->importNode(root, true));
    xercesc::DOMLSSerializer* serializer = impl->createLSSerializer();
    xercesc::DOMLSOutput* output = impl->createLSOutput();
    xercesc::MemBufFormatTarget target;
    output->setByteStream(&target);
    serializer->write(copy, output);
    output->release();
    serializer->release();
    copy->release();
  } catch (const xercesc::DOMException&) {
  }
  return 0;
}

// The XML library keeps a few bytes of every document whose DOCTYPE names an
// external subset, whatever resolves it; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:xercesc_3_2::XMLScanner::scanProlog\n"; }

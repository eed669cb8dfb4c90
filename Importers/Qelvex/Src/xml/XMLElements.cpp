#include "xml/XMLElements.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

namespace Qelvex {

namespace {

bool NameIs(const xercesc::DOMNode* node, tessel::UTF16StringView name) {
  const XMLCh* nodeName = node->getNodeName();
  if (nodeName == nullptr) return name.empty();
  return tessel::UTF16StringView(nodeName) == name;
}

const xercesc::DOMAttr* FindAttribute(const xercesc::DOMNode* element, const tessel::UTF16String& name) {
  if (element == nullptr) return nullptr;
  const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
  if (attributes == nullptr) return nullptr;
  const xercesc::DOMNode* attribute = attributes->getNamedItem(name.c_str());
  if (attribute == nullptr || attribute->getNodeType() != xercesc::DOMNode::ATTRIBUTE_NODE) return nullptr;
  return static_cast<const xercesc::DOMAttr*>(attribute);
}

}  // namespace

xercesc::DOMElement* FindChildElement(const xercesc::DOMNode* node, const tessel::UTF16String& name) {
  if (node == nullptr) return nullptr;
  try {
    // Sibling links, not the child node list: the list finds item i by
    // walking from the first child, so a loop over it is quadratic.
    for (xercesc::DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
      if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && NameIs(child, name)) {
        return static_cast<xercesc::DOMElement*>(child);
      }
    }
  } catch (...) {
  }
  return nullptr;
}

xercesc::DOMElement* FindNextSiblingElement(const xercesc::DOMNode* node, const tessel::UTF16Char* name) {
  if (node == nullptr || name == nullptr) return nullptr;
  const tessel::UTF16StringView wanted(name);
  try {
    for (xercesc::DOMNode* sibling = node->getNextSibling(); sibling != nullptr;
         sibling = sibling->getNextSibling()) {
      if (sibling->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && NameIs(sibling, wanted)) {
        return static_cast<xercesc::DOMElement*>(sibling);
      }
    }
  } catch (...) {
  }
  return nullptr;
}

void GetAttributeValue(const xercesc::DOMNode* element, const tessel::UTF16String& name, tessel::UTF16String& value) {
  try {
    const xercesc::DOMAttr* attribute = FindAttribute(element, name);
    if (attribute == nullptr) return;
    const XMLCh* text = attribute->getValue();
    value = text ? tessel::UTF16String(text) : tessel::UTF16String();
  } catch (...) {
  }
}

void GetAttributeUnsigned(const xercesc::DOMNode* element, const tessel::UTF16String& name, std::uint32_t& value) {
  try {
    const xercesc::DOMAttr* attribute = FindAttribute(element, name);
    if (attribute == nullptr) return;
    const XMLCh* text = attribute->getValue();
    if (text == nullptr) return;
    value = StringToUnsigned(text);
  } catch (...) {
  }
}

std::uint32_t StringToUnsigned(tessel::UTF16StringView text) {
  std::size_t i = 0;
  // The white space a wide stream skips in the classic locale.
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  if (i < text.size() && text[i] == u'+') ++i;
  std::uint64_t number = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
    number = number * 10 + static_cast<std::uint64_t>(text[i] - u'0');
    if (number > UINT32_MAX) return 0;
  }
  return digits == 0 ? 0 : static_cast<std::uint32_t>(number);
}

}  // namespace Qelvex

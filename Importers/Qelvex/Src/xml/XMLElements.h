// Navigating a parsed document and reading attributes.
//
// Names match when they have the same UTF-16 code units: no case folding, no
// trimming, no namespace resolution (a prefix such as "lib:" is part of the
// name). Every node returned is borrowed from the parser's document and lives
// as long as the parser. Outputs are left as they were when a value is
// absent, so callers preset them to their defaults. Nothing here throws.
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "tessel/String.h"

namespace Qelvex {

// The first direct child element of node named name; null when node is null
// or no child matches. Grandchildren are not searched.
xercesc::DOMElement* FindChildElement(const xercesc::DOMNode* node, const tessel::UTF16String& name);

// The first element after node among its following siblings named name; the
// node itself is never a candidate.
xercesc::DOMElement* FindNextSiblingElement(const xercesc::DOMNode* node, const tessel::UTF16Char* name);

// Replaces value with the attribute's value when the element has it (an
// empty attribute gives the empty string).
void GetAttributeValue(const xercesc::DOMNode* element, const tessel::UTF16String& name, tessel::UTF16String& value);

// Replaces value with StringToUnsigned of the attribute's value when the
// element has the attribute; 0 for a value that is not a number.
void GetAttributeUnsigned(const xercesc::DOMNode* element, const tessel::UTF16String& name, std::uint32_t& value);

// Leading white space skipped, then decimal digits up to the first character
// that cannot continue the number; the rest is ignored. 0 when there are no
// digits, when the number does not fit in 32 bits, or when it is negative.
std::uint32_t StringToUnsigned(tessel::UTF16StringView text);

}  // namespace Qelvex

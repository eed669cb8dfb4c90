// The clip's non-real-time XML as the metadata selectors read it: the
// analysis-details text and the creation date.
#pragma once

#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "tessel/String.h"
#include "xml/XMLParse.h"

namespace Qelvex {

// A parsed non-real-time XML file; the parser owns every node.
struct ClipMetadataDocument {
  XMLParserPtr parser;
  xercesc::DOMElement* root = nullptr;  // the NonRealTimeMeta element
};

// False when the file is missing or not well-formed, or its root element is
// not NonRealTimeMeta.
bool LoadClipMetadata(const tessel::UTF16String& xmlPath, ClipMetadataDocument& document);

// The caption line, then one line per element of interest in the document
// (in the order Title, Creator, Description, Device, lib:Alias, usAscii,
// VideoFormat, AudioFormat; each name in document order), indented with four
// blanks: the name, each attribute as name="value" (in name order, as the
// XML library keeps them), and after ": " the element's own text with runs
// of white space made one blank, or, for an element without text, its child
// elements that have no line of their own, each as its name and attributes,
// separated by "; ". Lines end with a line feed. UTF-8.
std::string BuildAnalysisDetails(const xercesc::DOMElement* root);

// The value attribute of the first CreationDate element; false when there
// is none or it is empty.
bool FindCreationDate(const xercesc::DOMElement* root, tessel::UTF16String& value);

}  // namespace Qelvex

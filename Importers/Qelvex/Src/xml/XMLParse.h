// Reading an XML file into a DOM document.
//
// Card files are outside input. The parser made by MakeXMLParser and driven by
// ParseXMLFile never reads anything but the named file: an external DTD or
// external entity named by a DOCTYPE resolves to nothing (no other local file
// is opened, no network is reached), while internal entities still expand as
// text. Entity expansion is capped in count, and every document in memory,
// so a document that expands entities into an exponential (or merely huge)
// amount of text fails to parse instead of exhausting memory. Elements are
// nested at most kXMLNestingLimit deep: the library's tree operations (import,
// clone, serialisation) recurse once per level, and a deeper document would
// overflow the stack of whoever walks it.
//
// Xerces-C must already be initialised by the process (the host does it).
#pragma once

#include <memory>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "tessel/String.h"

namespace Qelvex {

class XMLMemoryBudget;

// Deletes the parser, with its document, and then the memory budget they
// were allocated from.
struct XMLParserDeleter {
  XMLMemoryBudget* memory = nullptr;
  void operator()(xercesc::XercesDOMParser* parser) const;
};

using XMLParserPtr = std::unique_ptr<xercesc::XercesDOMParser, XMLParserDeleter>;

// The most entity expansions one document may perform. Card files use none;
// this leaves room for a DTD that abbreviates a few strings.
inline constexpr std::size_t kXMLEntityExpansionLimit = 10000;

// The deepest element nesting a document may have, the document element
// being at depth 1. Card files nest a handful of levels; this is far above
// that and far below what the tree operations' recursion can bear on a
// host thread's stack.
inline constexpr std::size_t kXMLNestingLimit = 128;

// A parser with no validator and no grammar pool, allocating from its own
// XMLMemoryBudget so that no document can take more than the budget, and
// that refuses a document nested deeper than kXMLNestingLimit. Deleting it
// releases the document it parsed and every node. Null when even the parser
// cannot be made.
XMLParserPtr MakeXMLParser();

// Parses the file at path (a NUL-terminated UTF-16 file-system path) with the
// fixed settings: validation only when the document declares a grammar, no
// namespaces, no schema, entity references replaced by their text. True with
// the document in document; false, document untouched, when the file is
// missing, not a plain file, unreadable, empty, not well-formed or (with a
// parser from MakeXMLParser) too large or nested too deep. Validity errors
// and warnings do not fail the parse. Never throws.
bool ParseXMLFile(xercesc::XercesDOMParser& parser, const tessel::UTF16Char* path, xercesc::DOMDocument*& document);

}  // namespace Qelvex

#include "xml/XMLParse.h"

#include <new>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "Gantri/File.h"
#include "xml/XMLMemoryBudget.h"

namespace Qelvex {

namespace {

// Every external DTD subset and external entity becomes an empty document, so
// that a DOCTYPE can neither open another file nor reach the network.
class EmptyEntityResolver final : public xercesc::XMLEntityResolver {
 public:
  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    static const XMLByte kNothing[1] = {0};
    const XMLCh* id = resource ? resource->getSystemId() : nullptr;
    static const XMLCh kEmptyId[] = {0};
    return new xercesc::MemBufInputSource(kNothing, 0, id ? id : kEmptyId, false);
  }
};

// Without a handler Xerces-C reports a fatal error only through its error
// count and still hands back the partial tree; this notes fatal errors so that
// a document that is not well-formed fails, and lets validity errors and
// warnings pass.
class FatalErrorRecorder final : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException&) override {}
  void fatalError(const xercesc::SAXParseException&) override { mFatal = true; }
  void resetErrors() override { mFatal = false; }
  bool Fatal() const { return mFatal; }

 private:
  bool mFatal = false;
};

// Thrown from inside the scan to stop it; ParseXMLFile catches it and fails.
struct NestingTooDeep {};

// Counts open elements while the document is built and stops the scan at
// the first element deeper than the limit, before the tree gets deeper.
class NestingLimitedParser final : public xercesc::XercesDOMParser {
 public:
  explicit NestingLimitedParser(xercesc::MemoryManager* memory) : XercesDOMParser(nullptr, memory, nullptr) {}

  void startDocument() override {
    mDepth = 0;
    mClosingEmpty = false;
    XercesDOMParser::startDocument();
  }

  void startElement(const xercesc::XMLElementDecl& decl, const unsigned int uriId, const XMLCh* const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, const XMLSize_t count,
                    const bool isEmpty, const bool isRoot) override {
    if (mDepth >= kXMLNestingLimit) throw NestingTooDeep();
    if (!isEmpty) {
      ++mDepth;
      XercesDOMParser::startElement(decl, uriId, prefix, attributes, count, isEmpty, isRoot);
      return;
    }
    // An empty element gets no end event of its own from the scanner, but
    // the base class may close it through endElement; that must not count.
    mClosingEmpty = true;
    XercesDOMParser::startElement(decl, uriId, prefix, attributes, count, isEmpty, isRoot);
    mClosingEmpty = false;
  }

  void endElement(const xercesc::XMLElementDecl& decl, const unsigned int uriId, const bool isRoot,
                  const XMLCh* const prefix) override {
    if (!mClosingEmpty && mDepth > 0) --mDepth;
    XercesDOMParser::endElement(decl, uriId, isRoot, prefix);
  }

 private:
  std::size_t mDepth = 0;
  bool mClosingEmpty = false;
};

}  // namespace

void XMLParserDeleter::operator()(xercesc::XercesDOMParser* parser) const {
  delete parser;
  delete memory;
}

XMLParserPtr MakeXMLParser() {
  auto* memory = new (std::nothrow) XMLMemoryBudget();
  if (memory == nullptr) return XMLParserPtr();
  try {
    return XMLParserPtr(new NestingLimitedParser(memory), XMLParserDeleter{memory});
  } catch (...) {
    delete memory;
    return XMLParserPtr();
  }
}

bool ParseXMLFile(xercesc::XercesDOMParser& parser, const tessel::UTF16Char* path, xercesc::DOMDocument*& document) {
  if (path == nullptr || *path == 0) return false;
  // Only plain files: a pipe would block the caller for ever, and the XML
  // library leaks when asked to open a folder.
  if (!Gantri::File::IsRegularFile(path)) return false;
  EmptyEntityResolver resolver;
  FatalErrorRecorder errors;
  xercesc::SecurityManager security;
  security.setEntityExpansionLimit(kXMLEntityExpansionLimit);
  bool ok = false;
  try {
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setValidationSchemaFullChecking(false);
    parser.setCreateEntityReferenceNodes(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setXMLEntityResolver(&resolver);
    parser.setErrorHandler(&errors);
    parser.setSecurityManager(&security);
    // A local file source: the path is never taken for a URL.
    xercesc::LocalFileInputSource source(path);
    parser.parse(source);
    xercesc::DOMDocument* parsed = parser.getDocument();
    if (!errors.Fatal() && parsed != nullptr) {
      document = parsed;
      ok = true;
    }
  } catch (...) {
    ok = false;
  }
  // The objects above live on this stack frame only.
  try {
    parser.setXMLEntityResolver(nullptr);
    parser.setErrorHandler(nullptr);
    parser.setSecurityManager(nullptr);
  } catch (...) {
  }
  return ok;
}

}  // namespace Qelvex

#include "RejectionReason.h"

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
#include <system_error>

#include "tessel/Trace.h"

namespace QelvexCli {
namespace {

namespace fs = std::filesystem;

// A card index larger than this is not read for a diagnosis.
constexpr std::uintmax_t kLargestIndex = std::uintmax_t(64) << 20;

// Remembers the first error; the parse goes on only as far as Xerces does.
class FirstError : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& e) override { Keep(e); }
  void fatalError(const xercesc::SAXParseException& e) override { Keep(e); }
  void resetErrors() override {}
  const std::string& Text() const { return mText; }

 private:
  void Keep(const xercesc::SAXParseException& e) {
    if (!mText.empty()) return;
    char* message = xercesc::XMLString::transcode(e.getMessage());
    mText = "line " + std::to_string(e.getLineNumber()) + ": " + (message ? message : "error");
    xercesc::XMLString::release(&message);
  }
  std::string mText;
};

// Empty when the text is well-formed XML, else the first error. No DTD or
// other outside entity is fetched, and entities expanded without end (a card
// index is outside input) stop the parse.
std::string XmlError(const std::string& text) {
  try {
    xercesc::SecurityManager limits;
    limits.setEntityExpansionLimit(1000);
    xercesc::XercesDOMParser parser;
    parser.setSecurityManager(&limits);
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    FirstError errors;
    parser.setErrorHandler(&errors);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "card index");
    parser.parse(source);
    return errors.Text();
  } catch (...) {
    return "it could not be parsed";
  }
}

std::string ReadSmallFile(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > kLargestIndex) return {};
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

RejectionWatch::RejectionWatch() {
  tessel::debug::SetTraceSink([this](std::string_view category, int level, std::string_view line) {
    if (category != "Qelvex" || level != Qelvex::kRejectionTraceLevel) return;
    auto report = Qelvex::ParseRejection(line);
    std::lock_guard<std::mutex> lock(mMutex);
    if (report && !mReport) mReport = std::move(report);
  });
  tessel::debug::SetTraceLevel("Qelvex", Qelvex::kRejectionTraceLevel);
}

RejectionWatch::~RejectionWatch() {
  tessel::debug::SetTraceLevel("Qelvex", -1);
  tessel::debug::SetTraceSink({});
}

std::optional<Qelvex::RejectionReport> RejectionWatch::Report() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mReport;
}

std::string RejectionReason(const std::optional<Qelvex::RejectionReport>& report) {
  const std::string lead = "not a clip of a camera card: ";
  if (!report) return lead + "the importer gave no reason";
  const std::string& path = report->path;
  switch (report->reason) {
    case Qelvex::Rejection::kNotOnCard:
      return lead + "it is not in a clip folder of a card (BPAV/CLPR/CLIP/CLIP.MP4)";
    case Qelvex::Rejection::kNoCardIndex:
      return lead + "the card has no card index (" + path + ")";
    case Qelvex::Rejection::kNotListed: {
      // Without Xerces running in this process the index goes unread, as
      // does one too large to read for a diagnosis.
      const std::string text = xercesc::XMLPlatformUtils::fgMemoryManager ? ReadSmallFile(path) : std::string();
      if (!text.empty()) {
        const std::string xmlError = XmlError(text);
        if (!xmlError.empty()) return lead + "the card index " + path + " is damaged (" + xmlError + ")";
      }
      return lead + "the card index " + path + " does not list it";
    }
    case Qelvex::Rejection::kNoPictureIndex:
      return lead + "the clip has no picture index (.PPN file) in " + fs::path(path).parent_path().string();
    case Qelvex::Rejection::kMediaUnreadable:
    case Qelvex::Rejection::kPictureIndexUnreadable:
      break;
  }
  return lead + "the card lists it, but the clip's files or picture index could not be read";
}

}  // namespace QelvexCli

#include "RejectionReason.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace QelvexCli {
namespace {

namespace fs = std::filesystem;

// A card index larger than this is not read for a diagnosis.
constexpr std::uintmax_t kLargestIndex = std::uintmax_t(64) << 20;

bool SameName(const std::string& name, const std::string& b) {
  return name.size() == b.size() && std::equal(name.begin(), name.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}
bool SameName(const fs::path& a, const std::string& b) { return SameName(a.filename().string(), b); }

// The entry of `folder` named `name` in any letter case; empty when none.
fs::path FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (SameName(it->path(), name)) return it->path();
  return {};
}

bool IsPlainFile(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

bool HasPictureIndex(const fs::path& clipFolder, const std::string& clip) {
  std::error_code error;
  for (fs::directory_iterator it(clipFolder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() > clip.size() && SameName(name.substr(0, clip.size()), clip) &&
        SameName(it->path().extension().string(), ".PPN") && IsPlainFile(it->path()))
      return true;
  }
  return false;
}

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
    // The parser's own wording means nothing to a user; the line does.
    mText = "at line " + std::to_string(std::max<XMLFileLoc>(e.getLineNumber(), 1));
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
    return "at line 1";
  }
}

}  // namespace

std::string RejectionReason(const fs::path& file) {
  const std::string lead = "not a clip of a camera card: ";
  const fs::path clipFolder = file.parent_path();
  const fs::path clipsFolder = clipFolder.parent_path();
  const fs::path card = clipsFolder.parent_path();
  const std::string clip = file.stem().string();
  // A camera writes CLIP/CLIP.MP4 in the card's BPAV/CLPR folder.
  if (!SameName(clipsFolder, "CLPR") || !SameName(card, "BPAV") || !SameName(clipFolder, clip))
    return lead + "it is not in a clip folder of a card (BPAV/CLPR/CLIP/CLIP.MP4)";

  const fs::path index = FindEntry(card, "MEDIAPRO.XML");
  if (!IsPlainFile(index)) return lead + "the card has no card index (" + (card / "MEDIAPRO.XML").string() + ")";
  std::error_code error;
  const std::uintmax_t size = fs::file_size(index, error);
  // Without Xerces running in this process the index goes unread.
  if (!error && size <= kLargestIndex && xercesc::XMLPlatformUtils::fgMemoryManager) {
    std::ifstream in(index, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string xmlError = XmlError(text);
    if (!xmlError.empty())
      return lead + "the card index " + index.string() + " is damaged " + xmlError +
             "; copy it from a backup of the card (the clip's MP4 file itself may still be readable by a tool "
             "that reads plain MP4)";
    // The index names each clip by its folder; a clip it never mentions is
    // not one of the card's.
    std::string upperText = text, upperClip = clip;
    for (auto* s : {&upperText, &upperClip})
      std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (upperText.find(upperClip) == std::string::npos)
      return lead + "the card index " + index.string() + " does not list it";
  }
  if (!HasPictureIndex(clipFolder, clip)) return lead + "the clip has no picture index (.PPN file) in " + clipFolder.string();
  return lead + "the card lists it, but the clip's files or picture index could not be read";
}

}  // namespace QelvexCli

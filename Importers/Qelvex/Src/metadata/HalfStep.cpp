#include "metadata/HalfStep.h"

#include <cstring>
#include <memory>

#include "AtomReader/AtomReader.h"

namespace Qelvex {

namespace {

constexpr std::size_t kMinimumContents = 66;
constexpr std::size_t kHandlerNameAt = 32;
constexpr std::size_t kXmlAt = 65;                       // after the 12-byte header of the box after the handler
constexpr char kHandlerName[] = "NRT Metadata Handler";  // compared with its NUL

constexpr std::string_view kTableMark = "<LtcChangeTable";
constexpr std::string_view kFpsMark = "tcFps=\"";
constexpr std::string_view kHalfStepMark = "halfStep=\"true\">";

bool RateAllowsHalfStep(std::uint32_t timeScale, std::uint32_t sampleSize) {
  return sampleSize != 0 && timeScale / sampleSize >= kHalfStepMinimumRate;
}

bool LineSaysHalfStep(std::string_view line, int roundedRate) {
  if (line.find(kTableMark) == std::string_view::npos) return false;
  std::size_t at = line.find(kFpsMark);
  if (at == std::string_view::npos) return false;
  std::string_view digits = line.substr(at + kFpsMark.size(), 2);
  if (digits.size() != 2 || digits[0] < '0' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9') return false;
  int tcFps = (digits[0] - '0') * 10 + (digits[1] - '0');
  return roundedRate == 2 * tcFps && line.find(kHalfStepMark) != std::string_view::npos;
}

}  // namespace

bool ExtractEmbeddedMetadataXml(const std::uint8_t* contents, std::size_t size, std::string_view& xml) {
  if (!contents || size < kMinimumContents) return false;
  if (std::memcmp(contents + kHandlerNameAt, kHandlerName, sizeof kHandlerName) != 0) return false;
  const char* text = reinterpret_cast<const char*>(contents + kXmlAt);
  const std::size_t room = size - kXmlAt;
  const void* nul = std::memchr(text, 0, room);
  xml = std::string_view(text, nul ? std::size_t(static_cast<const char*>(nul) - text) : room);
  return true;
}

bool ChangeTableSaysHalfStep(std::string_view xml, std::uint32_t timeScale, std::uint32_t sampleSize) {
  if (sampleSize == 0) return false;
  const int roundedRate = int(double(timeScale) / double(sampleSize) + 0.5);
  while (!xml.empty()) {
    std::size_t end = xml.find('\n');
    std::string_view line = xml.substr(0, end);
    if (!line.empty() && LineSaysHalfStep(line, roundedRate)) return true;
    if (end == std::string_view::npos) break;
    xml.remove_prefix(end + 1);
  }
  return false;
}

bool IsHalfStepClip(const tessel::UTF16String& mp4Path, std::uint32_t timeScale, std::uint32_t sampleSize) {
  if (!RateAllowsHalfStep(timeScale, sampleSize)) return false;
  std::unique_ptr<AR::IAtomReader> parser = AR::MakeParser();
  if (!parser || parser->OpenFile(mp4Path) < 0) return false;
  std::shared_ptr<AR::IAtom> meta;
  // A parser that answers success without a box counts as no metadata.
  if (parser->GetMovieMetadata(meta) < 0 || !meta) return false;
  std::string_view xml;
  if (!ExtractEmbeddedMetadataXml(meta->GetData(), meta->GetSize(), xml)) return false;
  return ChangeTableSaysHalfStep(xml, timeScale, sampleSize);
}

}  // namespace Qelvex

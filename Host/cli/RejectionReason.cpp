#include "RejectionReason.h"

#include <filesystem>

#include "CardXml.h"
#include "tessel/Trace.h"

namespace QelvexCli {

namespace fs = std::filesystem;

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
    case Qelvex::Rejection::kNoCardIndex: return lead + "the card has no card index (" + path + ")";
    case Qelvex::Rejection::kNotListed: {
      const XmlFile index = ReadXmlFile(path);
      if (index.found && index.errorLine > 0)
        return lead + "the card index " + path + " is damaged at line " + std::to_string(index.errorLine) +
               "; copy it from a backup of the card (the clip's MP4 file itself may still be readable by a tool "
               "that reads plain MP4)";
      return lead + "the card index " + path + " does not list it";
    }
    case Qelvex::Rejection::kNoPictureIndex:
      return lead + "the clip has no picture index (.PPN file) in " + fs::path(path).parent_path().string();
    case Qelvex::Rejection::kFrameSizeDisagrees:
      return lead + "the video stream in " + path + " is not the frame size the clip's metadata declares";
    case Qelvex::Rejection::kMediaUnreadable:
    case Qelvex::Rejection::kPictureIndexUnreadable: break;
  }
  return lead + "the card lists it, but the clip's files or picture index could not be read";
}

}  // namespace QelvexCli

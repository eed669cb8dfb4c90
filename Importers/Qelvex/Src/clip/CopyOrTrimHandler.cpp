#include "clip/CopyOrTrimHandler.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/XMLException.hpp>

#include "Gantri/Directory.h"
#include "Gantri/File.h"
#include "Gantri/PathUtils.h"
#include "ImporterSuites.h"
#include "Qelvex.h"
#include "Suites.h"
#include "clip/CardIndexNames.h"
#include "clip/CardLayout.h"
#include "tessel/Localizer.h"
#include "xml/XMLElements.h"
#include "xml/XMLParse.h"

namespace Qelvex {
namespace {

using tessel::UTF16String;
using tessel::UTF16StringView;
namespace PathUtils = Gantri::PathUtils;

using namespace CardIndexNames;

bool StartsWith(UTF16StringView text, UTF16StringView prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// True when no step of path below base is a link, which could lead
// anywhere on this machine. path starts with base.
bool NoLinkBelow(const UTF16String& base, const UTF16String& path) {
  if (!StartsWith(path, base)) return false;
  std::size_t end = base.size();
  do {
    end = path.find(PathUtils::kPathSeparator, end);
    const UTF16String step = path.substr(0, end);
    if (step.size() > base.size() && Gantri::File::IsLink(step)) return false;
  } while (end++ != UTF16String::npos);
  return true;
}

// Why a copy stopped, for the host's error report.
struct Stop {
  CopyFailure& failure;
  // Notes the reason (the first one counts) and answers resultCopyFailed.
  int32_t operator()(CopyFailure::Reason reason, const UTF16String& path) const {
    if (failure.reason == CopyFailure::kNone) {
      failure.reason = reason;
      failure.path = path;
    }
    return resultCopyFailed;
  }
  bool Fail(CopyFailure::Reason reason, const UTF16String& path) const {
    (*this)(reason, path);
    return false;
  }
};

// True when no step of path below base is a link; otherwise notes the link.
bool NoLinkBelow(const UTF16String& base, const UTF16String& path, const Stop& stop) {
  if (!StartsWith(path, base)) return stop.Fail(CopyFailure::kLinkOnCard, path);
  std::size_t end = base.size();
  do {
    end = path.find(PathUtils::kPathSeparator, end);
    const UTF16String step = path.substr(0, end);
    if (step.size() > base.size() && Gantri::File::IsLink(step)) return stop.Fail(CopyFailure::kLinkOnCard, step);
  } while (end++ != UTF16String::npos);
  return true;
}

// What a copy will do, worked out in full before anything is written.
struct CopyPlan {
  std::vector<UTF16String> folders;
  std::vector<std::pair<UTF16String, UTF16String>> files;  // source, target
  std::set<UTF16String> targets;
};

// A source card index, parsed, with the materials the copy carries over.
struct SourceIndex {
  UTF16String root;
  XMLParserPtr parser;
  xercesc::DOMDocument* document = nullptr;
  xercesc::DOMElement* contents = nullptr;
  std::vector<xercesc::DOMElement*> kept;
};

// Plans the copy of every file of `folder` (under the card root `root`) to
// the same place under `destinationRoot`. No step of the folder below the
// root may be a link; links among its files are left behind, and false when
// one of `required` is among them or not there at all.
bool PlanFolder(CopyPlan& plan, const UTF16String& root, const UTF16String& folder,
                const UTF16String& destinationRoot, const std::set<UTF16String>& required, const Stop& stop) {
  if (!NoLinkBelow(root, folder, stop)) return false;
  const UTF16String target = destinationRoot + folder.substr(root.size());
  std::vector<UTF16String> files;
  if (Gantri::Directory::GetContainedFilePaths(folder, files) != Gantri::kSuccess)
    return stop.Fail(CopyFailure::kUnreadable, folder);
  plan.folders.push_back(target);
  std::set<UTF16String> found;
  for (const UTF16String& source : files) {
    if (Gantri::File::IsLink(source)) continue;
    UTF16String to = PathUtils::Append(target, PathUtils::GetFullFilePart(source));
    if (!plan.targets.insert(to).second) return stop.Fail(CopyFailure::kTargetExists, to);  // two sources, one target
    plan.files.emplace_back(source, std::move(to));
    if (required.count(source)) found.insert(source);
  }
  for (const UTF16String& path : required) {
    if (found.count(path)) continue;
    return stop.Fail(Gantri::File::IsLink(path) ? CopyFailure::kLinkOnCard : CopyFailure::kUnreadable, path);
  }
  return true;
}

UTF16String Attribute(const xercesc::DOMElement* element, const UTF16String& name) {
  UTF16String value;
  GetAttributeValue(element, name, value);
  return value;
}

template <class Visit>
void ForEachChild(xercesc::DOMElement* parent, const UTF16String& name, Visit visit) {
  for (xercesc::DOMElement* e = FindChildElement(parent, name); e; e = FindNextSiblingElement(e, name.c_str())) {
    visit(e);
  }
}

// Picks the source index's clips whose essence is copied, noting their umids.
void SelectClips(SourceIndex& index, const std::set<UTF16String>& essences, std::set<UTF16String>& umids) {
  ForEachChild(index.contents, kMaterial, [&](xercesc::DOMElement* material) {
    UTF16String path, essence;
    if (!ResolveMaterialUri(index.root, Attribute(material, kUri), path)) return;
    if (ClassifyMaterialPath(path) != kMaterialClip) return;
    const xercesc::DOMElement* component = FindChildElement(material, kComponent);
    if (component && ResolveMaterialUri(index.root, Attribute(component, kUri), essence) && essences.count(essence)) {
      index.kept.push_back(material);
      umids.insert(Attribute(material, kUmid));
    }
  });
}

// Picks the takes all of whose clips are copied (from whichever card) and
// plans each take's folder. A take spanning cards has a playlist on each
// card, each kept, so the copy strings together as the original did.
bool SelectTakes(SourceIndex& index, const std::set<UTF16String>& umids, CopyPlan& plan,
                 const UTF16String& destinationRoot, const Stop& stop) {
  std::vector<xercesc::DOMElement*> takes;
  ForEachChild(index.contents, kMaterial, [&](xercesc::DOMElement* material) {
    UTF16String path;
    if (ResolveMaterialUri(index.root, Attribute(material, kUri), path) &&
        ClassifyMaterialPath(path) == kMaterialTake) {
      takes.push_back(material);
    }
  });
  for (xercesc::DOMElement* take : takes) {
    size_t components = 0, present = 0;
    ForEachChild(take, kComponent, [&](xercesc::DOMElement* component) {
      ++components;
      present += umids.count(Attribute(component, kUmid));
    });
    if (components == 0 || present != components) continue;
    // A take whose playlist is missing, or not the card's own, is no take
    // to copy: its index entry would name nothing.
    UTF16String playlist;
    if (!ResolveMaterialUri(index.root, Attribute(take, kUri), playlist)) continue;
    if (!NoLinkBelow(index.root, playlist) || !Gantri::File::IsRegularFile(playlist)) continue;
    if (!PlanFolder(plan, index.root, PathUtils::GetFullDirectoryPart(playlist), destinationRoot, {}, stop))
      return false;
    index.kept.push_back(take);
  }
  return true;
}

// The destination index: the one already there with the new materials added,
// or the first source index with only the copied materials.
bool BuildIndex(std::vector<SourceIndex>& sources, const UTF16String& destinationIndex, XMLParserPtr& parser,
                xercesc::DOMDocument*& document) {
  xercesc::DOMElement* contents = nullptr;
  std::set<UTF16String> listed;
  const bool merging = Gantri::File::Exists(destinationIndex);
  if (merging) {
    parser = MakeXMLParser();
    if (!parser || !ParseXMLFile(*parser, destinationIndex.c_str(), document)) return false;
    contents = FindChildElement(document->getDocumentElement(), kContents);
    if (!contents) return false;
    ForEachChild(contents, kMaterial, [&](xercesc::DOMElement* m) { listed.insert(Attribute(m, kUri)); });
  } else {
    document = sources.front().document;
    contents = sources.front().contents;
  }
  // Copies, made before a reused source index loses its own materials.
  std::vector<xercesc::DOMNode*> additions;
  for (SourceIndex& source : sources)
    for (xercesc::DOMElement* m : source.kept) additions.push_back(document->importNode(m, true));
  if (!merging) {
    std::vector<xercesc::DOMElement*> all;
    ForEachChild(contents, kMaterial, [&](xercesc::DOMElement* m) { all.push_back(m); });
    for (xercesc::DOMElement* m : all) contents->removeChild(m)->release();
  }
  // Keep the index readable: drop layout text at the end of Contents and
  // indent each material on a line of its own.
  for (;;) {
    xercesc::DOMNode* last = contents->getLastChild();
    if (!last || last->getNodeType() != xercesc::DOMNode::TEXT_NODE) break;
    const UTF16String text = last->getNodeValue() ? UTF16String(last->getNodeValue()) : UTF16String();
    if (text.find_first_not_of(u" \t\r\n") != UTF16String::npos) break;
    contents->removeChild(last)->release();
  }
  for (xercesc::DOMNode* m : additions) {
    const UTF16String uri = Attribute(static_cast<xercesc::DOMElement*>(m), kUri);
    if (!listed.insert(uri).second) continue;
    contents->appendChild(document->createTextNode(u"\n\t\t"));
    contents->appendChild(m);
  }
  contents->appendChild(document->createTextNode(u"\n\t"));
  return true;
}

bool Serialize(xercesc::DOMDocument* document, std::string& bytes) {
  using namespace xercesc;
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
  if (!impl) return false;
  DOMLSSerializer* serializer = impl->createLSSerializer();
  DOMLSOutput* output = impl->createLSOutput();
  MemBufFormatTarget target;
  output->setByteStream(&target);
  output->setEncoding(u"UTF-8");
  const bool ok = serializer->write(document, output);
  if (ok) bytes.assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
  output->release();
  serializer->release();
  return ok;
}

// Writes through a temporary file, so an index already there is replaced
// whole or not at all. The temporary file is always a new one: whatever has
// its name already (a file left by an earlier copy, a link planted to have
// the index written elsewhere) is left alone and the next name tried.
bool WriteIndex(const UTF16String& path, const std::string& bytes) {
  constexpr int kNames = 100;
  Gantri::File file;
  UTF16String partial;
  for (int n = 0; n < kNames && !file.IsOpen(); ++n) {
    partial = path;
    partial += u".partial";
    if (n > 0) {
      partial += PathUtils::kExtension;
      partial += tessel::utility::AsciiToUTF16(std::to_string(n));
    }
    const Gantri::Result r = file.Open(partial, Gantri::File::Access::kCreateNew);
    if (r != Gantri::kSuccess && r != Gantri::kErrAlreadyExists) return false;
  }
  if (!file.IsOpen()) return false;
  const bool written = file.Write(bytes.data(), bytes.size()) == Gantri::kSuccess;
  file.Close();
  if (!written || std::rename(PathUtils::ToNativePath(partial).c_str(), PathUtils::ToNativePath(path).c_str()) != 0) {
    Gantri::File::Delete(partial);
    return false;
  }
  return true;
}

// Makes folder, below destination, one level at a time (the destination's
// own parents included), noting each folder made in `created`. Below the
// destination every level must be a folder of its own: a link there would
// put the copy wherever it points.
bool MakeFolder(const UTF16String& destination, const UTF16String& folder, std::vector<UTF16String>& created,
                const Stop& stop) {
  if (!NoLinkBelow(destination, folder)) return stop.Fail(CopyFailure::kLinkInDestination, folder);
  std::size_t end = 0;
  do {
    end = folder.find(PathUtils::kPathSeparator, end + 1);
    const UTF16String level = folder.substr(0, end);
    if (level.empty() || Gantri::Directory::IsDirectory(level)) continue;
    if (Gantri::File::IsLink(level)) return stop.Fail(CopyFailure::kLinkInDestination, level);
    if (Gantri::File::Exists(level)) return stop.Fail(CopyFailure::kTargetExists, level);
    if (Gantri::Directory::CreateOnDisk(level) != Gantri::kSuccess) return stop.Fail(CopyFailure::kUnwritable, level);
    created.push_back(level);
  } while (end != UTF16String::npos);
  return true;
}

int32_t Copy(const MediaFileList& files, const UTF16String& destination, const CopyProgress& progress,
             int32_t* filesWritten, const Stop& stop) {
  const UTF16String destinationRoot = PathUtils::Append(destination, u"BPAV") + PathUtils::kPathSeparator;
  CopyPlan plan;
  std::set<UTF16String> essences;
  std::vector<SourceIndex> sources;
  for (const MediaFileDescriptor& file : files) {
    if (file.mediaPath.empty()) continue;
    const UTF16String root = CardRoot(file.mediaPath);
    // The clip's own folder, the media file itself included, must be the
    // card's: it is what the copy is for.
    if (!PlanFolder(plan, root, PathUtils::GetFullDirectoryPart(file.mediaPath), destinationRoot, {file.mediaPath},
                    stop)) {
      return resultCopyFailed;
    }
    essences.insert(file.mediaPath);
    bool known = false;
    for (const SourceIndex& s : sources) known = known || s.root == root;
    if (!known) {
      SourceIndex index;
      index.root = root;
      sources.push_back(std::move(index));
    }
  }
  if (essences.empty()) return resultNothingToCopy;

  std::set<UTF16String> umids;
  for (SourceIndex& index : sources) {
    const UTF16String path = CardIndexPath(index.root);
    if (!NoLinkBelow(index.root, path, stop)) return resultCopyFailed;
    index.parser = MakeXMLParser();
    if (!index.parser || !ParseXMLFile(*index.parser, path.c_str(), index.document))
      return stop(CopyFailure::kBadIndex, path);
    index.contents = FindChildElement(index.document->getDocumentElement(), kContents);
    if (!index.contents) return stop(CopyFailure::kBadIndex, path);
    SelectClips(index, essences, umids);
  }
  for (SourceIndex& index : sources) {
    if (!SelectTakes(index, umids, plan, destinationRoot, stop)) return resultCopyFailed;
  }

  // An index to merge with must be the destination's own, not one a link
  // there leads to.
  const UTF16String destinationIndex = CardIndexPath(destinationRoot);
  if (!NoLinkBelow(destination, destinationIndex)) return stop(CopyFailure::kLinkInDestination, destinationIndex);
  XMLParserPtr destinationParser;
  xercesc::DOMDocument* document = nullptr;
  std::string indexBytes;
  if (!BuildIndex(sources, destinationIndex, destinationParser, document) || !Serialize(document, indexBytes)) {
    return stop(CopyFailure::kBadIndex, destinationIndex);
  }

  // Nothing is written while any target exists: the copy never overwrites.
  uint64_t total = 0;
  std::vector<uint64_t> sizes;
  for (const auto& [source, target] : plan.files) {
    uint64_t size = 0;
    if (Gantri::File::SizeOnDisk(source, size) != Gantri::kSuccess) return stop(CopyFailure::kUnreadable, source);
    if (Gantri::File::IsLink(target)) return stop(CopyFailure::kLinkInDestination, target);
    if (Gantri::File::Exists(target)) return stop(CopyFailure::kTargetExists, target);
    sizes.push_back(size);
    total += size;
  }
  // Undoing removes what this call wrote, files first, then the folders it
  // made, deepest first; a folder something else has put files in stays.
  std::vector<UTF16String> written, created;
  auto undo = [&](int32_t result) {
    for (const UTF16String& path : written) Gantri::File::Delete(path);
    for (auto folder = created.rbegin(); folder != created.rend(); ++folder) Gantri::Directory::DeleteEmpty(*folder);
    return result;
  };
  if (!MakeFolder(destination, destinationRoot, created, stop)) return undo(resultCopyFailed);
  for (const UTF16String& folder : plan.folders) {
    if (!MakeFolder(destination, folder, created, stop)) return undo(resultCopyFailed);
  }
  uint64_t done = 0;
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const auto& [source, target] = plan.files[i];
    const uint64_t size = sizes[i];
    Gantri::Result r;
    if (essences.count(source)) {
      r = Gantri::File::CopyWithProgress(source, target, false, [&](uint64_t d, uint64_t) {
        return !progress || progress(done + d, total);
      });
    } else {
      r = Gantri::File::Copy(source, target, false);
      if (r == Gantri::kSuccess && progress && !progress(done + size, total)) {
        written.push_back(target);
        return undo(resultCopyCancelled);
      }
    }
    if (r == Gantri::kErrCancelled) return undo(resultCopyCancelled);
    if (r == Gantri::kErrDiskFull) return undo(stop(CopyFailure::kNoRoom, target));
    if (r == Gantri::kErrAlreadyExists) return undo(stop(CopyFailure::kTargetExists, target));
    if (r != Gantri::kSuccess) return undo(stop(CopyFailure::kCopyFailed, source));
    written.push_back(target);
    done += size;
  }
  if (!WriteIndex(destinationIndex, indexBytes)) return undo(stop(CopyFailure::kUnwritable, destinationIndex));
  if (filesWritten) *filesWritten = static_cast<int32_t>(written.size() + 1);
  return resultSuccess;
}

// One error report through the host's error suite: the file and why.
void ReportCopyFailure(const CopyFailure& failure) {
  const ErrorSuite3* errors = Suites().error;
  if (!errors || !errors->ReportStreamError) return;
  const UTF16String text = CopyFailureText(failure.reason);
  const UTF16String path = tessel::utility::UTF8to16(PathUtils::ToDisplayString(failure.path));
  errors->ReportStreamError(ErrorKindError, text.c_str(), failure.path.empty() ? nullptr : path.c_str());
}

}  // namespace

int32_t CopyClipToCard(const MediaFileList& files, const UTF16String& destination, const CopyProgress& progress,
                       int32_t* filesWritten, CopyFailure* failure) {
  if (filesWritten) *filesWritten = 0;
  if (destination.empty()) return resultBadRecord;
  if (files.empty()) return resultNothingToCopy;
  CopyFailure ignored;
  const Stop stop{failure ? *failure : ignored};
  stop.failure = CopyFailure{};
  try {
    return Copy(files, destination, progress, filesWritten, stop);
  } catch (const xercesc::XMLException&) {
    return stop(CopyFailure::kBadIndex, UTF16String());
  } catch (const xercesc::DOMException&) {
    return stop(CopyFailure::kBadIndex, UTF16String());
  }
}

MediaFileList FilesForFrames(const MediaFileList& files, std::int64_t inFrame, std::int64_t outFrame) {
  MediaFileList kept;
  if (inFrame < 0 || outFrame <= inFrame) return kept;
  for (const MediaFileDescriptor& file : files) {
    const std::int64_t start = file.startFrame, end = start + file.frameCount;
    if (start < outFrame && inFrame < end) kept.push_back(file);
  }
  return kept;
}

UTF16String CopyFailureText(CopyFailure::Reason reason) {
  const char* key = "$$$/Halcyne/Qelvex/Copy/Failed=the copy failed reading or writing this file";
  switch (reason) {
    case CopyFailure::kLinkOnCard:
      key = "$$$/Halcyne/Qelvex/Copy/LinkOnCard=is a link on the card; the copy does not follow links";
      break;
    case CopyFailure::kUnreadable:
      key = "$$$/Halcyne/Qelvex/Copy/Unreadable=could not be read or is missing on the card";
      break;
    case CopyFailure::kBadIndex:
      key = "$$$/Halcyne/Qelvex/Copy/BadIndex=this card index could not be read or rebuilt";
      break;
    case CopyFailure::kLinkInDestination:
      key = "$$$/Halcyne/Qelvex/Copy/LinkInDestination=is a link where the copy would write; it writes through none";
      break;
    case CopyFailure::kTargetExists:
      key = "$$$/Halcyne/Qelvex/Copy/TargetExists=is already there; the copy never replaces a file";
      break;
    case CopyFailure::kNoRoom:
      key = "$$$/Halcyne/Qelvex/Copy/NoRoom=did not fit: the disk is full or the file is larger than allowed";
      break;
    case CopyFailure::kUnwritable: key = "$$$/Halcyne/Qelvex/Copy/Unwritable=could not be created"; break;
    default: break;
  }
  return tessel::config::Localizer::Get().GetLocalizedString(key);
}

int32_t Qelvex::CopyOrTrimClip(ImportParam param1) {
  // The dispatcher found the instance in this record, so it is there.
  char* rec = reinterpret_cast<char*>(param1);
  int32_t operation;
  const char16_t* destination;
  std::int64_t trimIn, trimOut;
  ImportCopyProgressFunc progress;
  void* context;
  std::memcpy(&operation, rec + offsetof(ImportCopyOrTrimRec, operation), sizeof operation);
  std::memcpy(&destination, rec + offsetof(ImportCopyOrTrimRec, destination), sizeof destination);
  std::memcpy(&trimIn, rec + offsetof(ImportCopyOrTrimRec, trimInFrame), sizeof trimIn);
  std::memcpy(&trimOut, rec + offsetof(ImportCopyOrTrimRec, trimOutFrame), sizeof trimOut);
  std::memcpy(&progress, rec + offsetof(ImportCopyOrTrimRec, progress), sizeof progress);
  std::memcpy(&context, rec + offsetof(ImportCopyOrTrimRec, progressContext), sizeof context);

  if (operation != copyOperationCopy && operation != copyOperationTrim) return resultUnsupported;
  if (!destination || !*destination) return resultBadRecord;
  if (!mMediaFiles || mMediaFiles->empty()) return resultNothingToCopy;
  MediaFileList trimmed;
  if (operation == copyOperationTrim) {
    trimmed = FilesForFrames(*mMediaFiles, trimIn, trimOut);
    if (trimmed.empty()) return resultBadRecord;
  }

  CopyProgress report;
  if (progress) report = [&](uint64_t done, uint64_t total) { return progress(context, done, total) == 0; };
  int32_t written = 0;
  CopyFailure failure;
  const int32_t result = CopyClipToCard(operation == copyOperationTrim ? trimmed : *mMediaFiles, destination, report,
                                        &written, &failure);
  std::memcpy(rec + offsetof(ImportCopyOrTrimRec, filesWritten), &written, sizeof written);
  if (result == resultCopyFailed) ReportCopyFailure(failure);
  return result;
}

}  // namespace Qelvex

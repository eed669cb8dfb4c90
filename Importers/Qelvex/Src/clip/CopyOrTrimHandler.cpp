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
#include "Qelvex.h"
#include "clip/CardIndexNames.h"
#include "clip/CardLayout.h"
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
                const UTF16String& destinationRoot, const std::set<UTF16String>& required) {
  if (!NoLinkBelow(root, folder)) return false;
  const UTF16String target = destinationRoot + folder.substr(root.size());
  std::vector<UTF16String> files;
  if (Gantri::Directory::GetContainedFilePaths(folder, files) != Gantri::kSuccess) return false;
  plan.folders.push_back(target);
  std::size_t found = 0;
  for (const UTF16String& source : files) {
    if (Gantri::File::IsLink(source)) continue;
    UTF16String to = PathUtils::Append(target, PathUtils::GetFullFilePart(source));
    if (!plan.targets.insert(to).second) return false;  // two sources for one target
    plan.files.emplace_back(source, std::move(to));
    found += required.count(source);
  }
  return found == required.size();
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
                 const UTF16String& destinationRoot) {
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
    if (!PlanFolder(plan, index.root, PathUtils::GetFullDirectoryPart(playlist), destinationRoot, {})) return false;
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
bool MakeFolder(const UTF16String& destination, const UTF16String& folder, std::vector<UTF16String>& created) {
  if (!NoLinkBelow(destination, folder)) return false;
  std::size_t end = 0;
  do {
    end = folder.find(PathUtils::kPathSeparator, end + 1);
    const UTF16String level = folder.substr(0, end);
    if (level.empty() || Gantri::Directory::IsDirectory(level)) continue;
    if (Gantri::File::Exists(level) || Gantri::File::IsLink(level)) return false;
    if (Gantri::Directory::CreateOnDisk(level) != Gantri::kSuccess) return false;
    created.push_back(level);
  } while (end != UTF16String::npos);
  return true;
}

int32_t Copy(const MediaFileList& files, const UTF16String& destination, const CopyProgress& progress,
             int32_t* filesWritten) {
  const UTF16String destinationRoot = PathUtils::Append(destination, u"BPAV") + PathUtils::kPathSeparator;
  CopyPlan plan;
  std::set<UTF16String> essences;
  std::vector<SourceIndex> sources;
  for (const MediaFileDescriptor& file : files) {
    if (file.mediaPath.empty()) continue;
    const UTF16String root = CardRoot(file.mediaPath);
    // The clip's own folder, the media file itself included, must be the
    // card's: it is what the copy is for.
    if (!PlanFolder(plan, root, PathUtils::GetFullDirectoryPart(file.mediaPath), destinationRoot,
                    {file.mediaPath})) {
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
    if (!NoLinkBelow(index.root, path)) return resultCopyFailed;
    index.parser = MakeXMLParser();
    if (!index.parser || !ParseXMLFile(*index.parser, path.c_str(), index.document)) return resultCopyFailed;
    index.contents = FindChildElement(index.document->getDocumentElement(), kContents);
    if (!index.contents) return resultCopyFailed;
    SelectClips(index, essences, umids);
  }
  for (SourceIndex& index : sources) {
    if (!SelectTakes(index, umids, plan, destinationRoot)) return resultCopyFailed;
  }

  // An index to merge with must be the destination's own, not one a link
  // there leads to.
  const UTF16String destinationIndex = CardIndexPath(destinationRoot);
  if (!NoLinkBelow(destination, destinationIndex)) return resultCopyFailed;
  XMLParserPtr destinationParser;
  xercesc::DOMDocument* document = nullptr;
  std::string indexBytes;
  if (!BuildIndex(sources, destinationIndex, destinationParser, document) || !Serialize(document, indexBytes)) {
    return resultCopyFailed;
  }

  // Nothing is written while any target exists: the copy never overwrites.
  uint64_t total = 0;
  std::vector<uint64_t> sizes;
  for (const auto& [source, target] : plan.files) {
    uint64_t size = 0;
    if (Gantri::File::SizeOnDisk(source, size) != Gantri::kSuccess) return resultCopyFailed;
    if (Gantri::File::Exists(target) || Gantri::File::IsLink(target)) return resultCopyFailed;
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
  if (!MakeFolder(destination, destinationRoot, created)) return undo(resultCopyFailed);
  for (const UTF16String& folder : plan.folders) {
    if (!MakeFolder(destination, folder, created)) return undo(resultCopyFailed);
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
    if (r != Gantri::kSuccess) return undo(resultCopyFailed);
    written.push_back(target);
    done += size;
  }
  if (!WriteIndex(destinationIndex, indexBytes)) return undo(resultCopyFailed);
  if (filesWritten) *filesWritten = static_cast<int32_t>(written.size() + 1);
  return resultSuccess;
}

}  // namespace

int32_t CopyClipToCard(const MediaFileList& files, const UTF16String& destination, const CopyProgress& progress,
                       int32_t* filesWritten) {
  if (filesWritten) *filesWritten = 0;
  if (destination.empty()) return resultBadRecord;
  if (files.empty()) return resultNothingToCopy;
  try {
    return Copy(files, destination, progress, filesWritten);
  } catch (const xercesc::XMLException&) {
    return resultCopyFailed;
  } catch (const xercesc::DOMException&) {
    return resultCopyFailed;
  }
}

int32_t Qelvex::CopyOrTrimClip(ImportParam param1) {
  // The dispatcher found the instance in this record, so it is there.
  char* rec = reinterpret_cast<char*>(param1);
  int32_t operation;
  const char16_t* destination;
  ImportCopyProgressFunc progress;
  void* context;
  std::memcpy(&operation, rec + offsetof(ImportCopyOrTrimRec, operation), sizeof operation);
  std::memcpy(&destination, rec + offsetof(ImportCopyOrTrimRec, destination), sizeof destination);
  std::memcpy(&progress, rec + offsetof(ImportCopyOrTrimRec, progress), sizeof progress);
  std::memcpy(&context, rec + offsetof(ImportCopyOrTrimRec, progressContext), sizeof context);

  if (operation != copyOperationCopy) return resultUnsupported;
  if (!destination || !*destination) return resultBadRecord;
  if (!mMediaFiles || mMediaFiles->empty()) return resultNothingToCopy;

  CopyProgress report;
  if (progress) report = [&](uint64_t done, uint64_t total) { return progress(context, done, total) == 0; };
  int32_t written = 0;
  const int32_t result = CopyClipToCard(*mMediaFiles, destination, report, &written);
  std::memcpy(rec + offsetof(ImportCopyOrTrimRec, filesWritten), &written, sizeof written);
  return result;
}

}  // namespace Qelvex

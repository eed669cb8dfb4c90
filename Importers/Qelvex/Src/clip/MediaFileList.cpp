#include "clip/MediaFileList.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Gantri/Directory.h"
#include "Gantri/File.h"
#include "Gantri/PathUtils.h"
#include "clip/CardIndex.h"
#include "clip/CardLayout.h"
#include "clip/MaterialLookup.h"
#include "clip/RejectionTrace.h"
#include "clip/TakePlaylist.h"
#include "index/PictureIndex.h"
#include "tessel/Trace.h"

namespace Qelvex {

using tessel::UTF16String;

namespace {

using UmidList = std::vector<UTF16String>;

tessel::debug::TraceGate gRejectionTrace("Qelvex", 0);

void TraceNotListed(const UTF16String& path) {
  if (!gRejectionTrace.Enabled()) return;
  gRejectionTrace.Send("Qelvex missing support files for " + Gantri::PathUtils::ToDisplayString(path) +
                       " rejecting this file so another importer can try it.");
}

// One line when a take is opened without all of it: a card it continues
// onto, or one of its clips, is not beside this card.
void TraceIncompleteTake(const UTF16String& path, const CardMaterial& take, const MediaFileList& list) {
  if (!gRejectionTrace.Enabled()) return;
  std::uint64_t frames = 0;
  for (const auto& d : list) frames += d.frameCount;
  gRejectionTrace.Send("Qelvex take " + Gantri::PathUtils::ToDisplayString(take.materialPath) +
                       " is not complete on the cards beside " + Gantri::PathUtils::ToDisplayString(path) + ": " +
                       std::to_string(list.size()) + " media files with " + std::to_string(frames) +
                       " frames are opened.");
}

const CardMaterial* FindTakeHolding(const UTF16String& clipUmid, const CardMaterialList& materials) {
  for (const auto& m : materials) {
    if (m.kind == kMaterialTake &&
        std::find(m.componentUmids.begin(), m.componentUmids.end(), clipUmid) != m.componentUmids.end()) {
      return &m;
    }
  }
  return nullptr;
}

// What is known about the take so far while its cards are gathered.
struct TakeSearch {
  CardMaterial take;
  UmidList refs;
  bool complete = true;
  bool present = false;
};

// The take is not whole on this card: its recording continues in a take on
// another card, or some of its clips lie elsewhere. Cards recorded together
// sit side by side in one folder; read their indexes until the playlist is
// complete and every clip is known.
void SearchSiblingCards(const UTF16String& path, const UTF16String& ownIndex, CardMaterialList& materials,
                        TakeSearch& search) {
  UTF16String pending;
  if (!search.complete && !search.refs.empty()) pending = search.refs.back();

  const UTF16String container = CardContainer(path);
  if (container.empty() || !Gantri::Directory::IsDirectory(container)) return;
  std::vector<UTF16String> folders;
  if (Gantri::Directory::GetContainedFileAndDirectoryPaths(container, nullptr, &folders) != Gantri::kSuccess) return;

  // Takes already followed: a chain of continuations that comes back to one
  // of them ends there.
  std::vector<UTF16String> followed;
  for (const auto& folder : folders) {
    if (search.complete && search.present) break;
    const UTF16String index = SiblingCardIndexPath(folder);
    if (index != ownIndex) ReadCardIndex(index, materials);
    // The continuation may lie on a card read earlier than the take that
    // names it: follow the chain as far as the cards gathered so far reach,
    // whatever order the folder listing gave.
    CardMaterial next;
    while (!search.complete && std::find(followed.begin(), followed.end(), pending) == followed.end() &&
           FindMaterialByUmid(pending, materials, next)) {
      followed.push_back(pending);
      search.take = std::move(next);
      UmidList fresh;
      bool freshComplete = true;
      ReadTakePlaylist(search.take.materialPath, fresh, freshComplete);
      if (freshComplete) {
        search.refs = std::move(fresh);
        search.complete = true;
      } else if (!fresh.empty()) {
        pending = fresh.back();
      }
    }
    search.present = TakeComponentsPresent(search.take, materials);
  }
}

// Appends one descriptor per material, each starting where the one before
// ends. The durations are the card index's until the files are opened and
// their picture indexes say how many frames there are: none is cut or left
// out here.
void AppendDescriptors(const CardMaterialList& selection, MediaFileList& list) {
  constexpr std::uint64_t kLastFrame = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t start = 0;
  for (const auto& m : selection) {
    MediaFileDescriptor d;
    d.mediaPath = m.essencePath;
    d.startFrame = static_cast<std::uint32_t>(std::min(start, kLastFrame));
    d.frameCount = m.duration;
    d.ppnPath = m.ppnPath;
    d.xmlPath = m.xmlPath;
    d.bimPath = m.bimPath;
    d.frameOffset = m.frameOffset;
    list.push_back(std::move(d));
    start += m.duration;
  }
}

}  // namespace

void FitFrameCountToIndex(MediaFileDescriptor& descriptor) {
  if (descriptor.indexData.empty()) return;
  const std::uint32_t entries = IndexEntryCount(descriptor);
  const std::uint32_t held = entries > descriptor.frameOffset ? entries - descriptor.frameOffset : 0;
  descriptor.frameCount = std::min(descriptor.frameCount, held);
}

void LayOutFrameLine(MediaFileList& list) {
  constexpr std::uint64_t kLastFrame = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t start = 0;
  for (auto& d : list) {
    d.startFrame = static_cast<std::uint32_t>(start);
    d.frameCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(d.frameCount, kLastFrame - start));
    start += d.frameCount;
  }
}

bool BuildMediaFileList(const UTF16String& path, MediaFileList& list) {
  if (!list.empty()) return true;

  const UTF16String ownIndex = CardIndexPath(CardRoot(path));
  std::uint64_t size = 0;
  if (Gantri::File::SizeOnDisk(ownIndex, size) == Gantri::kErrFileNotFound) {
    TraceRejection(path.find(CardFolderMarker()) == UTF16String::npos ? Rejection::kNotOnCard
                                                                      : Rejection::kNoCardIndex,
                   ownIndex);
    return false;
  }

  CardMaterialList materials;
  ReadCardIndex(ownIndex, materials);
  CardMaterial clip;
  if (!FindMaterialByFileName(materials, Gantri::PathUtils::GetFullFilePart(path), clip)) {
    TraceNotListed(path);
    TraceRejection(Rejection::kNotListed, ownIndex);
    return false;
  }

  CardMaterialList selection;
  if (const CardMaterial* take = FindTakeHolding(clip.umid, materials)) {
    TakeSearch search;
    search.take = *take;
    ReadTakePlaylist(search.take.materialPath, search.refs, search.complete);
    search.present = TakeComponentsPresent(search.take, materials);
    if (!(search.complete && search.present)) SearchSiblingCards(path, ownIndex, materials, search);
    bool whole = search.complete;
    for (const auto& umid : search.refs) {
      CardMaterial m;
      if (FindMaterialByUmid(umid, materials, m))
        selection.push_back(std::move(m));
      else
        whole = false;
    }
    AppendDescriptors(selection, list);
    if (!whole) TraceIncompleteTake(path, search.take, list);
    return true;
  }

  selection.push_back(std::move(clip));
  AppendDescriptors(selection, list);
  return true;
}

}  // namespace Qelvex

// Opening and closing the file of an import module instance.
//
// The first open builds the clip's media file list; every open after a close
// reopens the media files and a decoder buffer instance with the list it
// already has. An open that fails leaves nothing of its own open behind: the
// host destroys an instance whose first open failed without closing it.
#include <string>

#include <boost/make_shared.hpp>

#include "Gantri/File.h"
#include "Gantri/PathUtils.h"
#include "Qelvex.h"
#include "Suites.h"
#include "clip/ClipProperties.h"
#include "clip/MediaFileList.h"
#include "clip/RejectionTrace.h"
#include "index/PictureIndex.h"
#include "tessel/Trace.h"
#include "video/StreamFrameSize.h"

namespace Qelvex {
namespace {

// Read buffering the host is asked to keep for the file.
constexpr std::uint64_t kIoBufferHint = 0xC00000;

void CloseFiles(std::vector<boost::shared_ptr<Gantri::File>>& files) {
  while (!files.empty()) {
    if (files.back() && files.back()->IsOpen()) files.back()->Close();
    files.pop_back();
  }
}

// Closes every media file and the decoder buffer instance. The list, its
// indexes and the references to the closed files stay: a request still
// holding a file then reads nothing from it.
void CloseFilesAndDecoder(Qelvex& module) {
  if (module.mMediaFiles) {
    for (MediaFileDescriptor& descriptor : *module.mMediaFiles) {
      tessel::threads::RecursiveMutexLock lock(*descriptor.readLock);
      if (descriptor.file && descriptor.file->IsOpen()) descriptor.file->Close();
    }
  }
  module.mDecoder.Close();
  module.mClosed = true;
}

// A failed open closes what it opened and drops the files as well: the host
// destroys an instance whose first open failed. The list and its indexes
// stay for the next attempt.
void FailOpen(Qelvex& module) {
  CloseFilesAndDecoder(module);
  for (MediaFileDescriptor& descriptor : *module.mMediaFiles) {
    tessel::threads::RecursiveMutexLock lock(*descriptor.readLock);
    descriptor.file.reset();
  }
  CloseFiles(module.mOpenFiles);
}

tessel::debug::TraceGate gRejectionTrace("Qelvex", 0);

// The host sizes its frame buffers by the clip's metadata; a first media
// file whose stream declares another size is not the clip the metadata
// describes. Without a usable metadata file or sequence header there is
// nothing to compare, and the clip properties answer for the metadata.
bool FrameSizeAgrees(Qelvex& module) {
  if (module.mMediaFiles->empty()) return true;
  const MediaFileDescriptor& first = module.mMediaFiles->front();
  ClipFormat declared;
  std::int32_t width = 0, height = 0;
  if (ReadClipFormat(first.xmlPath, declared) != ClipFormatStatus::kOk ||
      !StreamFrameSize(first, module.mDecoder, width, height))
    return true;
  if (std::uint32_t(width) == declared.width && std::uint32_t(height) == declared.height) return true;
  TraceRejection(Rejection::kFrameSizeDisagrees, first.mediaPath);
  if (gRejectionTrace.Enabled())
    gRejectionTrace.Send("Qelvex frame size " + std::to_string(declared.width) + "x" +
                         std::to_string(declared.height) + " of the clip's metadata disagrees with " +
                         std::to_string(width) + "x" + std::to_string(height) + " of the video stream in " +
                         Gantri::PathUtils::ToDisplayString(first.mediaPath) + ", rejecting this file.");
  return false;
}

}  // namespace

int32_t Qelvex::Open(ImportParam param1, ImportParam param2) {
  auto* record = reinterpret_cast<ImportOpenFileRec*>(param2);
  if (!record || !mMediaFiles) return resultFileRejected;

  if (mMediaFiles->empty()) {
    if (!record->path) return resultFileRejected;
    if (!BuildMediaFileList(tessel::UTF16String(record->path), *mMediaFiles)) return resultFileRejected;
  }

  mImporterID = record->importerID;

  // Opened before (and not closed since): the files and decoder are ready.
  if (mDecoder.IsOpen()) return resultSuccess;

  if (!mDecoder.Open(mImporterID)) return resultDecoderUnavailable;

  if (auto* status = reinterpret_cast<ImportOpenStatusRec*>(param1)) status->decoderReady = 1;

  if (const ImporterFileManagerSuite4* fileManager = Suites().fileManager) {
    if (fileManager->SetMediaFileCount)
      fileManager->SetMediaFileCount(record->fileRef, std::uint32_t(mMediaFiles->size()));
  }

  record->ioBufferHint = kIoBufferHint;

  CloseFiles(mOpenFiles);
  for (MediaFileDescriptor& descriptor : *mMediaFiles) {
    auto file = boost::make_shared<Gantri::File>();
    mOpenFiles.push_back(file);
    if (file->Open(descriptor.mediaPath, Gantri::File::Access::kRead) != Gantri::kSuccess || !CheckMediaFile(*file)) {
      FailOpen(*this);
      TraceRejection(Rejection::kMediaUnreadable, descriptor.mediaPath);
      return resultFileRejected;
    }
    {
      tessel::threads::RecursiveMutexLock lock(*descriptor.readLock);
      descriptor.file = file;
    }
    if (descriptor.indexData.empty()) {
      std::uint64_t mediaSize = 0;
      if (file->GetSize(mediaSize) == Gantri::kSuccess) BuildFrameTables(descriptor, descriptor.ppnPath, mediaSize);
      if (descriptor.indexData.empty()) {
        FailOpen(*this);
        std::uint64_t indexSize = 0;
        const bool missing = descriptor.ppnPath.empty() ||
                             Gantri::File::SizeOnDisk(descriptor.ppnPath, indexSize) == Gantri::kErrFileNotFound;
        TraceRejection(missing ? Rejection::kNoPictureIndex : Rejection::kPictureIndexUnreadable, descriptor.ppnPath);
        return resultFileRejected;
      }
    }
    FitFrameCountToIndex(descriptor);
    descriptor.audioFrameCount = AudioSampleCount(descriptor);
  }
  LayOutFrameLine(*mMediaFiles);
  if (!FrameSizeAgrees(*this)) {
    FailOpen(*this);
    return resultFileRejected;
  }
  mClosed = false;
  return resultSuccess;
}

// The dispatcher lets no request run beside a close.
int32_t Qelvex::Close(ImportParam) {
  CloseFilesAndDecoder(*this);
  return resultSuccess;
}

}  // namespace Qelvex

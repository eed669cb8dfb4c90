// Opening and closing the file of an import module instance.
//
// The first open builds the clip's media file list; every open after a close
// reopens the media files and a decoder buffer instance with the list it
// already has. An open that fails leaves nothing of its own open behind: the
// host destroys an instance whose first open failed without closing it.
#include <boost/make_shared.hpp>

#include "Gantri/File.h"
#include "ImporterFileSuites.h"
#include "ImporterSuites.h"
#include "Qelvex.h"
#include "Suites.h"
#include "clip/MediaFileList.h"
#include "index/PictureIndex.h"
#include "video/DecoderServices.h"

namespace Qelvex {
namespace {

constexpr std::uint32_t kDecoderBufferSize = 0x180000;
// Read buffering the host is asked to keep for the file.
constexpr std::uint64_t kIoBufferHint = 0xC00000;

void CloseFiles(std::vector<boost::shared_ptr<Gantri::File>>& files) {
  while (!files.empty()) {
    if (files.back() && files.back()->IsOpen()) files.back()->Close();
    files.pop_back();
  }
}

void CloseDecoder(Qelvex& module) {
  if (module.mDecoderHandle) StreamDecoder_CloseFile(module.mDecoderHandle);
  module.mDecoderHandle = nullptr;
  module.mDecoderBuffer = nullptr;
  module.mDecoderPrimed = false;
}

// A failed open closes what it opened: the media files and the decoder
// buffer instance. The list and its indexes stay for the next attempt.
void FailOpen(Qelvex& module) {
  for (MediaFileDescriptor& descriptor : *module.mMediaFiles) {
    tessel::threads::RecursiveMutexLock lock(*descriptor.readLock);
    descriptor.file.reset();
  }
  CloseFiles(module.mOpenFiles);
  CloseDecoder(module);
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
  if (mDecoderHandle || mDecoderBuffer) return resultSuccess;

  static SuiteSlot sFpix(kFpixSuite);
  static SuiteSlot sFpixCreator(kFpixCreator2Suite);
  static SuiteSlot sFpixCache(kFpixCacheSuite);
  static SuiteSlot sTime(kTimeSuite);
  static SuiteSlot sAccelerator(kMediaAcceleratorSuite);
  DecoderServices services;
  services.fpixCacheSuite = sFpixCache.Get();
  services.fpixCreator2Suite = sFpixCreator.Get();
  services.fpixSuite = sFpix.Get();
  services.timeSuite = sTime.Get();
  services.mediaAcceleratorSuite = sAccelerator.Get();
  services.importerID = mImporterID;

  StreamDecoder_Handle handle = nullptr;
  std::uint8_t* buffer = nullptr;
  StreamDecoder_OpenBufferInstance(&services, kDecoderBufferSize, &handle, &buffer);
  if (!buffer) {
    if (handle) StreamDecoder_CloseFile(handle);
    return resultDecoderUnavailable;
  }
  mDecoderHandle = handle;
  mDecoderBuffer = buffer;

  if (auto* status = reinterpret_cast<ImportOpenStatusRec*>(param1)) status->decoderReady = 1;

  static SuiteSlot sFileManager(kFileManagerSuite);
  if (auto* fileManager = sFileManager.As<ImporterFileManagerSuite4>()) {
    if (fileManager->SetMediaFileCount)
      fileManager->SetMediaFileCount(record->fileRef, std::uint32_t(mMediaFiles->size()));
  }

  record->ioBufferHint = kIoBufferHint;

  CloseFiles(mOpenFiles);
  for (MediaFileDescriptor& descriptor : *mMediaFiles) {
    auto file = boost::make_shared<Gantri::File>();
    mOpenFiles.push_back(file);
    if (file->Open(descriptor.mediaPath, Gantri::File::Access::kRead) != Gantri::kSuccess ||
        !CheckMediaFile(*file)) {
      FailOpen(*this);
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
        return resultFileRejected;
      }
    }
    descriptor.audioFrameCount = AudioSampleCount(descriptor);
  }
  return resultSuccess;
}

int32_t Qelvex::Close(ImportParam) {
  // An audio request on another thread is still reading the files.
  if (mAudioBusy.load()) return resultSuccess;
  if (mMediaFiles) {
    for (MediaFileDescriptor& descriptor : *mMediaFiles) {
      tessel::threads::RecursiveMutexLock lock(*descriptor.readLock);
      if (descriptor.file && descriptor.file->IsOpen()) descriptor.file->Close();
    }
  }
  CloseDecoder(*this);
  return resultSuccess;
}

}  // namespace Qelvex

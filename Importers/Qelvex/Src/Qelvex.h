// The import module instance: one per file the host opens, handed to the
// host as the file's private data and passed back with every later selector.
//
// The handlers of the selectors are members defined each in the source file
// of the area that owns them (open and close in QelvexOpen.cpp, clip
// properties in clip/, audio in audio/, video in video/, metadata in
// metadata/, the asynchronous importer in async/). The dispatcher holds the
// instance's lock around every handler: open, close and clip properties run
// alone, the other requests together; reads of a media file also go through
// its descriptor's read lock.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "AudioHandler.h"
#include "ImporterSDK.h"
#include "VxImportModule.h"
#include "clip/MediaFileDescriptor.h"
#include "video/DecoderInstanceData.h"

namespace Gantri {
class File;
}

namespace Qelvex {

class Qelvex : public VxImportModule<Qelvex> {
 public:
  Qelvex();
  ~Qelvex() override;

  // --- Module-wide selectors (Initialize.cpp, FormatDescription.cpp,
  //     SubtypeNames.cpp, HostType.cpp). ---
  static int32_t Initialize(ImportStdParms* stdParms, ImportInitRec* init);
  static int32_t Shutdown();
  static int32_t GetIndexedFormat(ImportStdParms* stdParms, int32_t index, ImportFormatRec* format);
  static int32_t GetSubtypeNames(ImportStdParms* stdParms, ImportParam slot);
  static void QueryHostType();

  // --- Per-file selectors. ---
  int32_t Open(ImportParam param1, ImportParam param2);                // 39, QelvexOpen.cpp
  int32_t Close(ImportParam param1);                                   // 8, 9, QelvexOpen.cpp
  int32_t GetClipInfo(ImportParam param1, ImportParam param2);         // 37, clip/ClipInfoHandler.cpp
  int32_t ImportAudio(ImportAudioRec* request);                        // 25, audio/ImportAudioHandler.cpp
  int32_t GetSourceVideo(ImportParam param1, ImportParam param2);      // 47, video/SourceVideoHandler.cpp
  int32_t CreateAsyncImporter(ImportParam param1);                     // 46, async/CreateAsyncImporterHandler.cpp
  int32_t GetTimecode(ImportParam param1, ImportParam param2);         // 52, metadata/TimecodeHandler.cpp
  int32_t GetAnalysisDetails(ImportParam param1, ImportParam param2);  // 12, metadata/AnalysisDetailsHandler.cpp
  int32_t GetCreationDate(ImportParam param1);                         // 55, metadata/CreationDateHandler.cpp
  int32_t CopyOrTrimClip(ImportParam param1);                          // 51, clip/CopyOrTrimHandler.cpp

  // The clip's native decoded pixel format: "badf" for a clip without media
  // files, else "yv17" or "yvi7" by the first file's progressive mark.
  uint32_t NativePixelFormat() const;
  int32_t FrameWidth() const { return mFrameWidth; }
  int32_t FrameHeight() const { return mFrameHeight; }

  // --- Clip ---
  // The clip's media files in clip order; built by the first open and kept
  // across close and re-open. Shared with asynchronous requests.
  MediaFileListPtr mMediaFiles;

  // --- Audio ---
  // Configured by the clip-properties handler, driven by ImportAudio.
  AudioHandler mAudioHandler;

  // --- Set by open ---
  int32_t mImporterID = 0;
  // Closed (or a reopen failed) and not opened since: frame and audio
  // requests answer resultFileClosed instead of reading closed files.
  bool mClosed = false;

  // --- Clip properties (set by the clip-properties handler) ---
  int32_t mStreamIndex = 0;
  int64_t mFrameDuration = 0;  // host ticks per frame
  uint32_t mPixelAspectNumerator = 0;
  uint32_t mPixelAspectDenominator = 0;
  int32_t mFrameWidth = 0;
  int32_t mFrameHeight = 0;
  uint32_t mFrameRateNumerator = 0;
  uint32_t mFrameRateDenominator = 0;

  // --- Open files and decoder ---
  std::vector<boost::shared_ptr<Gantri::File>> mOpenFiles;  // one per media file, list order
  DecoderInstanceData mDecoder;  // opened by open, closed by close (or at the latest with the instance)
};

}  // namespace Qelvex

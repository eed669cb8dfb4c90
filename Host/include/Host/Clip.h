// A clip as a host sees it: one file opened through the plug-in's entry
// point, with the properties, pictures and sound the plug-in serves for it.
// Everything goes through selectors, as any editing application would ask:
//
//     Host::PluginHost host; host.Load(...); host.Initialize();
//     std::string why;
//     auto clip = Host::Clip::Open(host, u"/cards/A/BPAV/CLPR/C0001/C0001.MP4", why);
//     if (!clip) fail(why);
//     clip->Info().durationFrames ...
//     Host::Clip::Picture picture;
//     clip->ReadFrame(0, 0, 0, picture);
//
// One Clip serves one caller at a time (its requests share the plug-in's
// decoder for the file); several Clips may be used from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Host/ErrorLog.h"
#include "Host/PluginHost.h"
#include "ImporterSDK.h"

namespace Host {

class Clip {
 public:
  // A decoded picture copied out of the host buffer: planar 4:2:0, each plane
  // tightly packed (chroma planes (width + 1) / 2 x (height + 1) / 2).
  struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t pixelFormat = 0;
    uint32_t aspectNumerator = 1;
    uint32_t aspectDenominator = 1;
    std::vector<uint8_t> plane[3];
    int32_t ChromaWidth() const { return (width + 1) / 2; }
    int32_t ChromaHeight() const { return (height + 1) / 2; }
  };

  // A decoded picture where the host buffer holds it, valid only while the
  // function it is handed to runs; planes at their own strides.
  struct PictureView {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t pixelFormat = 0;
    uint32_t aspectNumerator = 1;
    uint32_t aspectDenominator = 1;
    const uint8_t* plane[3] = {};
    size_t stride[3] = {};
    int32_t ChromaWidth() const { return (width + 1) / 2; }
    int32_t ChromaHeight() const { return (height + 1) / 2; }
  };

  struct Timecode {
    std::string text;  // "HH:MM:SS:FF", ';' separators for drop-frame
    uint32_t timeScale = 0;
    uint32_t sampleSize = 0;
    bool DropFrame() const { return text.find(';') != std::string::npos; }
  };

  // Opens path (selector 39) and reads its properties (selector 37). On
  // failure answers null with a plain reason in `reason` and the failing
  // answer in *outResult (when given).
  static std::unique_ptr<Clip> Open(PluginHost& host, const std::u16string& path, std::string& reason,
                                    int32_t* outResult = nullptr);
  ~Clip();
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  const ImportFileInfoRec& Info() const { return mInfo; }
  const std::u16string& Path() const { return mPath; }
  void* Instance() const { return mInstance; }
  PluginHost& Plugin() const { return mHost; }

  // Each answers nothing when the plug-in does not serve the property.
  std::optional<uint32_t> MediaFileCount() const;          // file manager suite report
  std::optional<std::pair<int32_t, int32_t>> FrameSize();  // selector 45
  std::optional<Timecode> StartTimecode();                 // selector 52
  std::optional<std::string> CreationDate();               // selector 55
  std::optional<std::string> AnalysisDetails();            // selector 12

  // Clip frame `frame` (selector 47) at width >> hShift (0..2) and height >>
  // vShift (0..1). Answers the selector's result; `out` is filled on 0.
  int32_t ReadFrame(int64_t frame, int32_t hShift, int32_t vShift, Picture& out);
  // The same frame handed to `use` in place, which saves the copy; the buffer
  // is released when `use` returns or throws.
  int32_t ReadFrame(int64_t frame, int32_t hShift, int32_t vShift,
                    const std::function<void(const PictureView&)>& use);

  // frameCount sample frames from `position` into one array per delivered
  // channel (Info().audioChannels), each resized to frameCount. Answers the
  // selector's result.
  int32_t ReadAudio(int64_t position, uint32_t frameCount, std::vector<std::vector<float>>& channels);

  // Copies the clip or take as a card under `destination` (selector 51):
  // the whole of it, or with `trim` (clip frames [first, second)) the media
  // files that hold those frames. `progress` (may be empty) gets the bytes
  // written and the total and answers false to stop. Answers the selector's
  // result; *filesWritten (when given) the files it wrote, and on failure
  // `reason` the plug-in's report ("PATH: why") when it made one.
  struct CopyRequest {
    std::u16string destination;
    std::optional<std::pair<int64_t, int64_t>> trim;
    std::function<bool(uint64_t done, uint64_t total)> progress;
  };
  int32_t Copy(const CopyRequest& request, int32_t* filesWritten = nullptr, std::string* reason = nullptr);

  // Error reports the plug-in made through the host's error suite since the
  // last call (for this process: the error suite is not per file).
  std::vector<ErrorReport> TakeErrorReports();

 private:
  Clip(PluginHost& host, std::u16string path, void* instance, uint64_t fileRef);
  std::optional<std::string> ReadText(int32_t selector);

  PluginHost& mHost;
  std::u16string mPath;
  void* mInstance = nullptr;
  uint64_t mFileRef = 0;
  ImportFileInfoRec mInfo{};
  size_t mErrorsSeen = 0;
};

// A decoded frame's planes copied out of its buffer; false (out untouched)
// for a buffer that holds none.
bool CopyPicture(FpixHandle buffer, Clip::Picture& out);

// A plain description of a result code of the selector that answered it.
std::string DescribeResult(int32_t selector, int32_t result);

}  // namespace Host

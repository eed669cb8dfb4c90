// The parts of the program that need the codec and container libraries
// (the container writer of rewrap, the card maker of demo) are built into a
// module of their own, libQelvexMedia.so, loaded the first time a command
// needs them. Those libraries and everything they pull in are most of the
// program's start-up time (about 50 of 75 ms here), which every other
// command, and every script that runs qelvex once per clip, would pay.
//
// The program and the module come from one build: the table's version must
// match, and C++ types and exceptions (Failure) cross between them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "RewrapMuxer.h"
#include "cardgen/CardGenerator.h"

namespace QelvexCli {

class ContainerWriter {
 public:
  virtual ~ContainerWriter() = default;
  virtual void WriteVideo(const uint8_t* data, size_t size, int64_t pts, int64_t dts, bool key) = 0;
  virtual void WriteAudio(const int32_t* interleaved, size_t sampleFrames) = 0;
  virtual void Finish() = 0;
};

constexpr uint32_t kMediaModuleVersion = 1;
constexpr const char* kMediaModuleFile = "libQelvexMedia.so";
constexpr const char* kMediaModuleEntry = "QelvexMediaModule";

struct MediaModule {
  uint32_t version;
  // As RewrapMuxer's constructor: creates the file and writes the header.
  std::unique_ptr<ContainerWriter> (*openContainer)(const std::string& path, const std::string& shownPath,
                                                    Container container, const RewrapFormat& format);
  cardgen::Manifest (*makeCards)(const cardgen::CardOptions& options);
};

// The module, loaded on first use (from any thread) and kept. Throws Failure
// when it cannot be found or is not this build's.
const MediaModule& Media();

}  // namespace QelvexCli

// The module's one exported symbol.
extern "C" const QelvexCli::MediaModule* QelvexMediaModule();

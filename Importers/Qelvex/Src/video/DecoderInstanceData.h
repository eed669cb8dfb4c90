// One decoder buffer instance of the StreamDecoder library with the data
// buffer it owns. Every compressed picture is read into mDataBuffer before it
// is decoded; one instance decodes one picture at a time, so its users
// serialise their calls.
//
// The record owns the instance: it is opened and closed only here, and
// closed at the latest when the record goes. Each owner (the module
// instance, and every asynchronous importer) holds its own record.
#pragma once

#include <cstdint>

#include "StreamDecoder/StreamDecoder.h"

namespace Qelvex {

struct DecoderInstanceData {
  DecoderInstanceData() = default;
  ~DecoderInstanceData() { Close(); }
  DecoderInstanceData(const DecoderInstanceData&) = delete;
  DecoderInstanceData& operator=(const DecoderInstanceData&) = delete;

  // Opens an instance with a data buffer of the largest picture's size,
  // handing the decoder the host's suites and the importer ID. False, with
  // nothing open, when the library gives no buffer. An open record is
  // closed first.
  bool Open(std::int32_t importerID);
  // Closes the instance and clears the record; nothing happens when none is
  // open.
  void Close();
  bool IsOpen() const { return mDataBuffer != nullptr; }

  StreamDecoder_Handle mHandle = nullptr;  // null when no instance is open
  std::uint8_t* mDataBuffer = nullptr;     // index::kMaxPictureSize bytes, the instance's
  // Set once the clip's first I picture went through the decoder, so that it
  // has seen a sequence header; cleared only when the instance is closed.
  bool mPrimed = false;
};

}  // namespace Qelvex

// Splits an MPEG-2 video elementary stream into coded frames as an MP4 sample
// holds them: any sequence header, extensions and GOP header that precede a
// picture, the picture with its slices, and for a field-picture pair both
// fields. Also works out references and display order. Header-only so that
// the decoder's tests, benchmark and fuzz seed generator share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "StreamDecoder/StreamDecoder.h"

namespace mpeg2dec {

struct CodedFrame {
  size_t offset = 0;
  size_t size = 0;
  int type = 0;          // 1 I, 2 P, 3 B
  int past = -1;         // coded index of the forward reference, -1 when none
  int future = -1;       // coded index of the backward reference
  int displayIndex = 0;  // position in display order
};

inline size_t NextStartCode(const std::vector<uint8_t>& d, size_t pos) {
  for (; pos + 3 < d.size(); ++pos)
    if (d[pos] == 0 && d[pos + 1] == 0 && d[pos + 2] == 1) return pos;
  return d.size();
}

inline std::vector<CodedFrame> SplitFrames(const std::vector<uint8_t>& d) {
  std::vector<CodedFrame> frames;
  size_t start = d.size();      // start of the frame being gathered
  bool haveSlices = false;      // the frame under way has slices
  bool firstFieldOpen = false;  // its last picture is the first field of a pair
  int fields = 0;
  size_t pos = NextStartCode(d, 0);
  auto close = [&](size_t end) {
    if (start < end && haveSlices) frames.push_back(CodedFrame{start, end - start});
    start = end;
    haveSlices = false;
    firstFieldOpen = false;
    fields = 0;
  };
  while (pos < d.size()) {
    uint8_t code = pos + 3 < d.size() ? d[pos + 3] : 0xFF;
    bool header = code == 0xB3 || code == 0xB8 || code == 0x00;
    if (header && haveSlices && !(code == 0x00 && firstFieldOpen)) close(pos);
    if (start == d.size() || (start > pos)) start = pos;
    if (code == 0x00 && haveSlices && firstFieldOpen) firstFieldOpen = false;
    if (code == 0xB5 && pos + 6 < d.size() && (d[pos + 4] >> 4) == 8) {
      int structure = d[pos + 6] & 3;
      if (structure != 3) {
        ++fields;
        firstFieldOpen = fields == 1;
      }
    }
    if (code >= 0x01 && code <= 0xAF) haveSlices = true;
    if (code == 0xB7) {
      close(pos);
      start = d.size();
    }
    pos = NextStartCode(d, pos + 3);
  }
  close(d.size());

  // Types, references and display order.
  int lastAnchor = -1, prevAnchor = -1, pendingAnchor = -1, display = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    StreamDecoder_PictureInfo info;
    CodedFrame& f = frames[i];
    if (StreamDecoder_ParsePicture(d.data() + f.offset, f.size, &info) == 0) f.type = info.pictureType;
    if (f.type == 3) {
      f.past = prevAnchor;
      f.future = lastAnchor;
      f.displayIndex = display++;
    } else {
      if (f.type == 2) f.past = lastAnchor;
      prevAnchor = lastAnchor;
      lastAnchor = static_cast<int>(i);
      if (pendingAnchor >= 0) frames[pendingAnchor].displayIndex = display++;
      pendingAnchor = static_cast<int>(i);
    }
  }
  if (pendingAnchor >= 0) frames[pendingAnchor].displayIndex = display++;
  return frames;
}

}  // namespace mpeg2dec

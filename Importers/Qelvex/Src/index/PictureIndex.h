// The picture index of one media file and the reads made through it.
//
// Every MP4 file of a clip has an index file beside it: a 32-byte header and
// one 16-byte entry per frame in display order, all big-endian. The plug-in
// never walks the MP4 boxes; pictures and audio chunks are found through the
// entries, and every offset and size taken from them is checked against the
// index buffer or the MP4 file before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "clip/MediaFileDescriptor.h"

namespace Gantri {
class File;
}

namespace Qelvex {

class Qelvex;

namespace index {
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kEntrySize = 16;
// Larger index files are not read; a full day of frames fits well below it.
inline constexpr std::uint64_t kMaxIndexFileSize = 26214400;
// The largest picture a media file may hold, and so the size of every
// decoder data buffer.
inline constexpr std::uint32_t kMaxPictureSize = 0x180000;
// "No reference" for ReferencePair and PreviousAnchor outputs.
inline constexpr std::uint32_t kNoReference = 0x7FFFFFFF;
// Header time code start with all 28 bits set: the file carries none.
inline constexpr std::uint32_t kNoTimecodeStart = 0x0FFFFFFF;
// How far into a picture the group-of-pictures header is looked for.
inline constexpr std::size_t kGopSearchLength = 4096;
}  // namespace index

enum PictureType : std::uint8_t {
  kPictureI = 0,
  kPictureP = 1,
  kPictureBOneReference = 2,
  kPictureBTwoReferences = 3,
};

// One decoded index entry. Fields the plug-in does not interpret are carried
// so a decoded entry holds everything the 16 bytes say.
struct IndexEntry {
  // word A
  bool flag = false;
  std::uint8_t pictureType = 0;
  std::uint32_t pictureSize = 0;    // bytes, 21 bits
  std::uint64_t pictureOffset = 0;  // byte offset in the MP4 file, 39 bits
  // word B
  std::uint16_t field16 = 0;
  std::uint8_t field2 = 0;
  std::uint8_t field1 = 0;
  std::uint32_t audioChunkSize = 0;     // bytes, 21 bits; 0 = no chunk
  std::int32_t audioChunkPosition = 0;  // relative to pictureOffset, signed 24 bits
};

// The decoded index header.
struct IndexHeader {
  std::uint8_t byte0 = 0;
  std::uint8_t byte1High = 0;  // bits 7-6
  std::uint8_t byte1Low = 0;   // bits 5-0
  std::uint8_t byte2Bit7 = 0;
  std::uint8_t byte2Bits6to4 = 0;
  std::uint16_t field12 = 0;  // byte 2 bits 3-0 and byte 3
  std::uint8_t byte4 = 0;
  std::uint8_t audioPositionAdjustment = 0;  // byte 5, added to every chunk position
  std::uint8_t byte6 = 0;
  std::uint8_t frameRateCode = 0;        // byte 7 bits 7-3
  std::uint8_t byte7Low = 0;             // byte 7 bits 1-0
  std::uint8_t nibbles[6] = {};          // bytes 8, 9 and 11, high nibble first
  std::uint8_t audioSampleSizeCode = 0;  // byte 10 bits 7-6: 1 = 16-bit, else 24-bit
  std::uint8_t byte10Bit5 = 0;
  std::uint8_t audioLayoutCode = 0;  // byte 10 bits 4-0
  std::uint8_t byte12High = 0;       // byte 12 bits 7-4
  std::uint32_t timecodeStart = 0;   // frames, 28 bits; kNoTimecodeStart = none
  std::uint32_t field16 = 0;         // bytes 16-18
  std::uint32_t field19 = 0;         // bytes 19-21
  std::uint16_t field22 = 0;         // bytes 22-23
  std::uint8_t tail[8] = {};         // bytes 24-31
};

// Audio layout codes of the header.
namespace audio_layout {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kOneMono = 1;
inline constexpr std::uint8_t kTwoMono = 2;
inline constexpr std::uint8_t kFourMono = 4;
inline constexpr std::uint8_t kOneStereo = 17;
inline constexpr std::uint8_t kTwoStereo = 18;
}  // namespace audio_layout

// Channels stored per audio chunk for a layout code (0 for no audio).
std::uint32_t AudioChannelDivisor(std::uint8_t layoutCode);
// log2 of the number of tracks a chunk is split into.
std::uint32_t AudioTrackShift(std::uint8_t layoutCode);
// Bytes of one stored sample for the header's sample size code.
std::uint32_t AudioBytesPerSample(std::uint8_t sampleSizeCode);

// Decoding of raw bytes (no descriptor needed).
IndexEntry DecodeIndexEntry(const std::uint8_t* bytes);
IndexHeader DecodeIndexHeader(const std::uint8_t* bytes);

// --- frame tables ---

// True when the file is open and the first 24 bytes can be read.
bool CheckMediaFile(Gantri::File& file);

// Reads the index file and fills the descriptor's frame tables. Success is a
// non-empty indexData; every failure leaves indexData empty. mp4Size is the
// MP4 file's size: an entry at or past it rejects the whole index.
void BuildFrameTables(MediaFileDescriptor& descriptor, const tessel::UTF16String& indexPath, std::uint64_t mp4Size);
// The same on index bytes already in memory (the open path and tests).
void BuildFrameTablesFromData(MediaFileDescriptor& descriptor, std::vector<std::uint8_t> data, std::uint64_t mp4Size);

// --- entry lookup and stream order ---

// False (and an all-zero entry) when the entry lies beyond indexData.
bool ReadIndexEntry(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex, IndexEntry& entry);
// False (header untouched) when indexData holds no header.
bool ReadIndexHeader(const MediaFileDescriptor& descriptor, IndexHeader& header);

// Number of entries the index holds.
std::uint32_t IndexEntryCount(const MediaFileDescriptor& descriptor);

// Index of the file's first I picture, the picture decoding has to start
// from: the number of leading entries that are not I pictures (0 when entry
// 0 is one). With no I picture at all, the entry count.
std::uint32_t FirstIntraEntry(const MediaFileDescriptor& descriptor);

// Entry index of the nearest anchor (I or P picture) before the picture at
// pictureOffset in stream order, written to anchor; anchor is left unchanged
// when there is none.
void PreviousAnchor(const MediaFileDescriptor& descriptor, std::uint64_t pictureOffset, std::uint32_t& anchor);

// Past and future references of an entry, kNoReference where there is none.
void ReferencePair(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex, std::uint32_t& past,
                   std::uint32_t& future);

using StreamOrderPosition = std::map<std::uint64_t, std::uint32_t>::const_iterator;

// Steps back in stream order from the picture at position to the I picture
// decoding must start from. True with the negative step count in distance
// when such a picture exists; false when the walk reaches the first picture.
bool PrerollDistance(const MediaFileDescriptor& descriptor, StreamOrderPosition position, std::int32_t& distance);

// --- media reads ---

// Reads the picture of entryIndex, any entry the file's index holds, into
// destination (capacity bytes, at least the picture size), under the
// descriptor's read lock. Answers the bytes read; 0 when the index holds no
// such entry, the picture is empty or larger than capacity or
// kMaxPictureSize, no file is open, or the read falls short. Pictures
// outside the clip's own entries are the references of a clip that starts
// or ends inside its file.
std::uint32_t ReadFilePicture(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex,
                              std::uint8_t* destination, std::uint32_t capacity = index::kMaxPictureSize);
// The same for the clip's own entries only: 0 for an entry outside them.
std::uint32_t ReadPicture(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex, std::uint8_t* destination,
                          std::uint32_t capacity = index::kMaxPictureSize);

// Audio sample frames of the clip's entries, [frameOffset, frameOffset +
// frameCount).
std::int64_t AudioSampleCount(const MediaFileDescriptor& descriptor);

// Audio read results: the data ended before everything asked for was read
// (the clip's chunks ran out), or a chunk the index places in the file could
// not be read whole (the file is shorter than its index says).
inline constexpr std::int32_t kAudioDataEnded = 38;
inline constexpr std::int32_t kAudioReadFailed = 2;

// Reads sampleCount samples of sampleSize bytes of one track from
// startSample on, counted from the audio of the clip's first entry
// (frameOffset); only the chunks of the clip's entries are read. Answers 0
// when all were read, kAudioDataEnded when the chunks ran out and
// kAudioReadFailed when a read fell short; delivered gets the samples
// written.
std::int32_t ReadAudio(const MediaFileDescriptor& descriptor, std::uint32_t trackIndex, std::int64_t startSample,
                       std::uint32_t sampleCount, std::uint32_t sampleSize, std::uint8_t* destination,
                       std::uint32_t& delivered);

// Writes the frame's time code into the group-of-pictures header at the
// start of a compressed picture; pictures without one stay unchanged.
void StampGopTimecode(const MediaFileDescriptor& descriptor, std::uint32_t entryIndex, std::uint8_t* picture,
                      std::size_t pictureSize);

}  // namespace Qelvex

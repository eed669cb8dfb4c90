#include "clip/ClipFrames.h"

#include <gtest/gtest.h>

namespace {

using namespace Qelvex;

// A take of three files; the first starts 5 entries into its MP4 file.
MediaFileList Take() {
  MediaFileList files(3);
  const std::uint32_t starts[] = {0, 100, 300}, counts[] = {100, 200, 50}, offsets[] = {5, 0, 0};
  for (int i = 0; i < 3; ++i) {
    files[i].startFrame = starts[i];
    files[i].frameCount = counts[i];
    files[i].frameOffset = offsets[i];
  }
  return files;
}

TEST(ClipFramesTest, TheFileHoldingAFrameOrNone) {
  const MediaFileList files = Take();
  struct Case {
    std::uint32_t frame;
    int file;  // -1: no file holds it
  } cases[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {349, 2}, {350, -1}, {0xFFFFFFFF, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(FileHoldingClipFrame(files, c.frame), c.file < 0 ? nullptr : &files[size_t(c.file)]) << c.frame;
  // One file is no reason to answer for frames it does not hold.
  MediaFileList single(1);
  single[0].frameCount = 10;
  EXPECT_EQ(FileHoldingClipFrame(single, 9), &single[0]);
  EXPECT_EQ(FileHoldingClipFrame(single, 10), nullptr);
  EXPECT_EQ(FileHoldingClipFrame(MediaFileList(), 0), nullptr);
  EXPECT_EQ(FileHoldingClipFrame(MediaFileList(1), 0), nullptr) << "an empty file holds nothing";
}

TEST(ClipFramesTest, EntriesAndClipFramesAreEachOthersInverse) {
  const MediaFileList files = Take();
  for (const MediaFileDescriptor& file : files) {
    for (std::uint32_t frame : {file.startFrame, file.startFrame + file.frameCount - 1}) {
      const std::uint32_t entry = EntryOfClipFrame(file, frame);
      EXPECT_TRUE(EntryInClip(file, entry)) << frame;
      EXPECT_EQ(ClipFrameOfEntry(file, entry), frame);
    }
  }
  // The first file's clip starts at its entry 5: entries 0-4 and 105 on hold
  // references only.
  EXPECT_EQ(EntryOfClipFrame(files[0], 0), 5u);
  for (std::uint32_t entry : {0u, 4u, 105u, 0xFFFFFFFFu}) EXPECT_FALSE(EntryInClip(files[0], entry)) << entry;
  EXPECT_EQ(EntryOfClipFrame(files[1], 100), 0u);
}

}  // namespace

// One instance of the loaded plug-in called from several threads at once, as
// a host that plays a clip while it reads its properties again, asks for
// timecode and metadata, and closes and reopens the file: every call answers
// one of its own codes, and under ThreadSanitizer no two of them race.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CardFixture.h"
#include "Host/VideoSuites.h"
#include "LoadedPlugin.h"

using qelvex_test::CardFixture;
using qelvex_test::P;

namespace {

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new qelvex_test::CardCleanup);

class InstanceThreadsTest : public qelvex_test::LoadedPlugin {};

// The answers each thread saw, and the ones it may see.
struct Answers {
  std::mutex m;
  std::vector<std::string> unexpected;
  void Check(const char* what, int32_t result, std::initializer_list<int32_t> allowed) {
    for (int32_t a : allowed)
      if (a == result) return;
    std::lock_guard<std::mutex> lock(m);
    unexpected.push_back(std::string(what) + " answered " + std::to_string(result));
  }
};

TEST_F(InstanceThreadsTest, PropertiesFramesAudioTimecodeCloseAndReopenInterleaved) {
  cardgen::CardOptions options;
  options.format = "1080i59.94";
  options.audio = "stereo16";
  options.frames = 12;
  const auto& card = CardFixture::Make("threads", options);
  const std::u16string path = CardFixture::Path16("threads", card.clips.at(0).mp4);
  ImportFileInfoRec info{};
  void* instance = qelvex_test::OpenWithProperties(*host, path, info);
  ASSERT_NE(instance, nullptr);
  ASSERT_GT(info.audioSampleFrames, 0);

  Answers answers;
  std::latch start(5);
  auto frames = [&] {
    start.arrive_and_wait();
    const FrameFormat format{uint32_t(info.width), uint32_t(info.height), info.pixelFormat};
    for (int i = 0; i < 36; ++i) {
      FpixHandle frame = nullptr;
      SourceFrameRecord request{};
      request.privateData = instance;
      request.frameTime = int64_t(i * 7 % options.frames) * info.frameDuration;
      request.formats = &format;
      request.formatCount = 1;
      request.outFrame = &frame;
      const int32_t r = host->Call(selGetSourceVideo, 0, P(&request));
      answers.Check("frame", r, {resultSuccess, resultFileClosed});
      if (r == resultSuccess) Host::GetFpixSuite()->Dispose(frame);
    }
  };
  auto audio = [&] {
    start.arrive_and_wait();
    std::vector<float> left(4000), right(4000);
    float* buffers[2] = {left.data(), right.data()};
    for (int i = 0; i < 60; ++i) {
      ImportAudioRec request{};
      // Alternately a position of its own and a continuation of the last.
      request.position = i % 2 ? -1 : int64_t(i) * 2500 % info.audioSampleFrames;
      request.frameCount = 4000;
      request.buffers = buffers;
      request.instance = instance;
      answers.Check("audio", host->Call(selImportAudio, 0, P(&request)), {resultSuccess, resultFileClosed});
    }
  };
  auto metadata = [&] {
    start.arrive_and_wait();
    for (int i = 0; i < 40; ++i) {
      ImportTimecodeRec timecode{};
      timecode.instance = instance;
      answers.Check("timecode", host->Call(selGetTimecode, 0, P(&timecode)), {resultSuccess});
      char text[512];
      ImportAnalysisDetailsRec details{};
      details.instance = instance;
      details.text.buffer = text;
      details.text.bufferSize = sizeof text;
      answers.Check("details", host->Call(selGetAnalysisDetails, 0, P(&details)),
                    {resultSuccess, resultTextTruncated});
      ImportFrameSizeRec size{};
      size.instance = instance;
      answers.Check("frame size", host->Call(selGetFrameSize, P(&size), 0), {resultSuccess});
      ImportIndexedPixelFormatRec format{instance, 0};
      answers.Check("pixel format", host->Call(selGetIndexedPixelFormat, 0, P(&format)), {resultSuccess});
    }
  };
  auto properties = [&] {
    start.arrive_and_wait();
    for (int i = 0; i < 30; ++i) {
      ImportFileInfoRec again{};
      answers.Check("properties", qelvex_test::ClipInfo(*host, instance, again), {resultSuccess});
    }
  };
  auto closeAndReopen = [&] {
    start.arrive_and_wait();
    for (int i = 0; i < 15; ++i) {
      answers.Check("close", host->CloseFile(instance), {resultSuccess});
      std::this_thread::yield();
      answers.Check("reopen", host->OpenFile(path, 1, 0, instance).result, {resultSuccess});
    }
  };
  std::vector<std::thread> threads;
  threads.emplace_back(frames);
  threads.emplace_back(audio);
  threads.emplace_back(metadata);
  threads.emplace_back(properties);
  threads.emplace_back(closeAndReopen);
  for (auto& t : threads) t.join();
  for (const std::string& u : answers.unexpected) ADD_FAILURE() << u;

  // Open again at the end: a frame and audio arrive as before.
  FpixHandle frame = nullptr;
  const FrameFormat format{uint32_t(info.width), uint32_t(info.height), info.pixelFormat};
  SourceFrameRecord request{};
  request.privateData = instance;
  request.formats = &format;
  request.formatCount = 1;
  request.outFrame = &frame;
  EXPECT_EQ(host->Call(selGetSourceVideo, 0, P(&request)), resultSuccess);
  Host::GetFpixSuite()->Dispose(frame);
  std::vector<float> left(1000), right(1000);
  float* buffers[2] = {left.data(), right.data()};
  ImportAudioRec sound{};
  sound.frameCount = 1000;
  sound.buffers = buffers;
  sound.instance = instance;
  EXPECT_EQ(host->Call(selImportAudio, 0, P(&sound)), resultSuccess);
  EXPECT_EQ(host->DisposeFile(instance), resultSuccess);
}

}  // namespace

#include "Host/AsyncImporter.h"

#include <chrono>

#include "Host/PixelBuffer.h"
#include "Host/WorkerPool.h"
#include "tessel/String.h"

namespace Host {

std::unique_ptr<AsyncImporter> AsyncImporter::Create(PluginHost& host, void* instance, int32_t* outResult) {
  ImportCreateAsyncRec record{};
  record.instance = instance;
  const int32_t result = host.Call(selCreateAsyncImporter, reinterpret_cast<ImportParam>(&record), 0);
  if (outResult) *outResult = result;
  if (result != resultSuccess || !record.entry || !record.asyncImporter) return nullptr;
  return std::unique_ptr<AsyncImporter>(new AsyncImporter(record.asyncImporter, record.entry));
}

AsyncImporter::~AsyncImporter() { mEntry(asyncSelDelete, mImporter); }

int32_t AsyncImporter::Call(int32_t selector, void* record) { return mEntry(selector, record); }

int32_t AsyncImporter::Read(int32_t selector, int64_t frameTime, const std::vector<FrameFormat>& formats) {
  AsyncReadRecord record{};
  record.asyncImporter = mImporter;
  record.source.frameTime = frameTime;
  record.source.formats = formats.empty() ? nullptr : formats.data();
  record.source.formatCount = int32_t(formats.size());
  return mEntry(selector, &record);
}

int32_t AsyncImporter::Request(int64_t frameTime, const std::vector<FrameFormat>& formats) {
  return Read(asyncSelInitiateRead, frameTime, formats);
}

int32_t AsyncImporter::Cancel(int64_t frameTime, const std::vector<FrameFormat>& formats) {
  return Read(asyncSelCancelRead, frameTime, formats);
}

int32_t AsyncImporter::Flush() { return mEntry(asyncSelFlush, mImporter); }

int32_t AsyncImporter::Get(int64_t frameTime, const std::vector<FrameFormat>& formats, FpixHandle* out) {
  *out = nullptr;
  SourceFrameRecord record{};
  record.privateData = mImporter;
  record.frameTime = frameTime;
  record.formats = formats.empty() ? nullptr : formats.data();
  record.formatCount = int32_t(formats.size());
  record.outFrame = out;
  const int32_t result = mEntry(asyncSelGetFrame, &record);
  if (result != asyncResultDone && *out) {
    PixelBuffer::FromHandle(*out)->Release();
    *out = nullptr;
  }
  return result;
}

int32_t AsyncImporter::WaitFor(int64_t frameTime, const std::vector<FrameFormat>& formats, FpixHandle* out,
                               uint32_t timeoutMilliseconds) {
  WorkerPool& pool = WorkerPool::Instance();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    // Counted before asking, so a unit that finishes in between wakes the wait.
    const uint64_t seen = pool.UnitsRun();
    const bool idle = pool.IsIdle();
    const int32_t result = Get(frameTime, formats, out);
    if (result != asyncResultFrameUnavailable || idle) return result;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return result;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    pool.WaitForUnitsPast(seen, uint32_t(left));
  }
}

std::vector<uint8_t> CustomBufferBytes(FpixHandle handle) {
  const PixelBuffer* buffer = PixelBuffer::FromHandle(handle);
  if (!buffer || !buffer->Data()) return {};
  return std::vector<uint8_t>(buffer->Data(), buffer->Data() + buffer->DataSize());
}

std::string DescriptionText(FpixHandle handle) {
  const std::vector<uint8_t> bytes = CustomBufferBytes(handle);
  if (bytes.size() < sizeof(CompressedInfoHeader)) return {};
  uint64_t textBytes = 0;
  for (int i = 0; i < 8; ++i) textBytes |= uint64_t(bytes[i]) << (8 * i);
  if (textBytes % 2 != 0 || textBytes > bytes.size() - 8) return {};
  std::u16string text(textBytes / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(bytes[8 + 2 * i] | bytes[8 + 2 * i + 1] << 8);
  return tessel::utility::UTF16to8(text);
}

}  // namespace Host

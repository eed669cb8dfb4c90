// The asynchronous importer's entry function: which operation each selector
// reaches, where the importer is found in each record form, what the base
// answers, and the selectors and records that reach nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "AsyncImporter.h"

namespace {

struct Recorder : Importer::AsyncImporter {
  const char* called = "";
  const void* argument = nullptr;
  bool* deleted = nullptr;
  ~Recorder() override {
    if (deleted) *deleted = true;
  }
  int32_t OnInitiateAsyncRead(SourceFrameRecord* s) override { return Note("initiate", s, 10); }
  int32_t OnCancelAsyncRead(SourceFrameRecord* s) override { return Note("cancel", s, 11); }
  int32_t OnAsyncSelector5(SourceFrameRecord* s) override { return Note("5", s, 12); }
  int32_t OnFlush() override { return Note("flush", nullptr, 13); }
  int32_t OnAsyncSelector6(void* r) override { return Note("6", r, 14); }
  int32_t OnGetFrame(SourceFrameRecord* s) override { return Note("get", s, 15); }
  int32_t Note(const char* what, const void* arg, int32_t answer) {
    called = what;
    argument = arg;
    return answer;
  }
};

// Only the overridden operations; the rest are the base's.
struct Bare : Importer::AsyncImporter {};

int32_t Entry(int32_t selector, void* record) {
  return Importer::AsyncImporter::AsyncImporterEntry(selector, record);
}

TEST(AsyncImporterEntry, EachSelectorReachesItsOperationWithItsPartOfTheRecord) {
  Recorder importer;
  AsyncReadRecord read{};
  read.asyncImporter = &importer;
  SourceFrameRecord get{};
  get.privateData = &importer;
  struct Case {
    int32_t selector;
    void* record;
    const char* operation;
    const void* argument;
    int32_t answer;
  };
  const Case cases[] = {
      {asyncSelInitiateRead, &read, "initiate", &read.source, 10},
      {asyncSelCancelRead, &read, "cancel", &read.source, 11},
      {5, &read, "5", &read.source, 12},
      {asyncSelFlush, &importer, "flush", nullptr, 13},
      {6, &get, "6", &get, 14},
      {asyncSelGetFrame, &get, "get", &get, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    importer.called = "";
    EXPECT_EQ(Entry(c.selector, c.record), c.answer);
    EXPECT_STREQ(importer.called, c.operation);
    EXPECT_EQ(importer.argument, c.argument);
  }
  // The source record sits at byte 12 of a read record, unaligned.
  EXPECT_EQ(reinterpret_cast<char*>(&read.source) - reinterpret_cast<char*>(&read), 12);
}

TEST(AsyncImporterEntry, TheBaseAnswersUnsupportedAndNoFrame) {
  Bare importer;
  AsyncReadRecord read{};
  read.asyncImporter = &importer;
  SourceFrameRecord get{};
  get.privateData = &importer;
  EXPECT_EQ(Entry(asyncSelInitiateRead, &read), asyncResultUnsupported);
  EXPECT_EQ(Entry(asyncSelCancelRead, &read), asyncResultUnsupported);
  EXPECT_EQ(Entry(5, &read), asyncResultUnsupported);
  EXPECT_EQ(Entry(asyncSelFlush, &importer), asyncResultUnsupported);
  EXPECT_EQ(Entry(6, &get), asyncResultUnsupported);
  EXPECT_EQ(Entry(asyncSelGetFrame, &get), asyncResultFrameUnavailable);
}

TEST(AsyncImporterEntry, OtherSelectorsAndMissingImportersReachNothing) {
  Recorder importer;
  AsyncReadRecord read{};
  read.asyncImporter = &importer;
  for (int32_t selector : {7, 8, 100, -1, -4, INT32_MIN}) {
    EXPECT_EQ(Entry(selector, &read), asyncResultDone) << selector;
    EXPECT_EQ(Entry(selector, &importer), asyncResultDone) << selector;
  }
  EXPECT_STREQ(importer.called, "");
  AsyncReadRecord empty{};
  for (int32_t selector : {0, 1, 3, 5, 6}) {
    EXPECT_EQ(Entry(selector, &empty), asyncResultDone) << selector;
    EXPECT_EQ(Entry(selector, nullptr), asyncResultDone) << selector;
  }
  EXPECT_EQ(Entry(asyncSelFlush, nullptr), asyncResultDone);
  EXPECT_EQ(Entry(asyncSelDelete, nullptr), asyncResultDone);
}

TEST(AsyncImporterEntry, DeleteDestroysTheImporterGivenAsTheRecord) {
  bool deleted = false;
  auto* importer = new Recorder;
  importer->deleted = &deleted;
  EXPECT_EQ(Entry(asyncSelDelete, static_cast<Importer::AsyncImporter*>(importer)), asyncResultDone);
  EXPECT_TRUE(deleted);
}

}  // namespace

/*
 * ImporterFileSuites.h: the host's file-manager and time suites, as an
 * importer acquires them through the basic suite (ImporterSDK.h).
 *
 * The tables are C structs of function pointers; slot positions are part of
 * the contract and are checked at compile time. Every function may be called
 * from any thread and answers 0 on success.
 */
#ifndef IMPORTER_FILE_SUITES_H
#define IMPORTER_FILE_SUITES_H

#include "ImporterSDK.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* ---------------------------------------------------------------------------
 * "Importer File Manager Suite" version 4: what the host learns about the
 * files behind one opened file. A clip opened from one MP4 file may consist
 * of several media files (a take across clips and cards); the host uses the
 * count to budget its file handles and read buffering.
 * ------------------------------------------------------------------------- */
#define kImporterFileManagerSuiteName "Importer File Manager Suite"
#define kImporterFileManagerSuiteVersion 4

typedef struct ImporterFileManagerSuite4 {
  /* 0-2: the host's own file bookkeeping; an importer never calls them and a
     host may leave them null. */
  void* reserved[3];
  /* 3: fileRef is the open record's reference (ImportOpenFileRec byte 0);
     count the number of media files the opened file stands for (0 for a clip
     with none). Called once per successful open; a later call replaces the
     count. Answers 0; a host that does not track the reference may answer
     non-zero, which the importer ignores. */
  int32_t (*SetMediaFileCount)(uint64_t fileRef, uint32_t count);
} ImporterFileManagerSuite4;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImporterFileManagerSuite4, SetMediaFileCount) == 24, "file manager slot 3");

/* ---------------------------------------------------------------------------
 * "Vistrel Time Suite" version 1: the host's time base. Host times are signed
 * 64-bit tick counts; every video frame rate and audio sample rate the host
 * supports lasts a whole number of ticks.
 * ------------------------------------------------------------------------- */
#define kVistrelTimeSuiteName "Vistrel Time Suite"
#define kVistrelTimeSuiteVersion 1

typedef struct VistrelTimeSuite1 {
  /* 0: ticks per second (705600000 in the reference host). Answers 0, or
     non-zero with *outTicks untouched when outTicks is null. */
  int32_t (*GetTicksPerSecond)(int64_t* outTicks);
  /* 1: ticks of one frame at the rate numerator/denominator frames per
     second, rounded to the nearest tick. Answers non-zero (and leaves
     *outTicks untouched) for a zero numerator or denominator or a null out. */
  int32_t (*GetTicksPerFrame)(uint32_t rateNumerator, uint32_t rateDenominator, int64_t* outTicks);
} VistrelTimeSuite1;
IMPORTER_SDK_STATIC_ASSERT(offsetof(VistrelTimeSuite1, GetTicksPerFrame) == 8, "time slot 1");

#pragma pack(pop)

#ifdef __cplusplus
}
#endif

#endif /* IMPORTER_FILE_SUITES_H */

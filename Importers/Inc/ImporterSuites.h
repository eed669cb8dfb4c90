/*
 * ImporterSuites.h: the host's pixel-buffer, frame-cache, error, media
 * acceleration and threaded-work suites, as an importer acquires them through
 * the basic suite (ImporterSDK.h) by name and version.
 *
 * Every function answers a 32-bit code: FpixSuccess (0), or a negative
 * FpixError* code. The tables are C structs of function pointers; a slot's
 * position is part of the contract and is checked at compile time. All
 * functions may be called from any thread.
 *
 * Pixel buffers. A buffer is created by the Fpix Creator 2 suite and comes
 * back as a handle holding one reference; Dispose (Fpix suite) drops one.
 * Whoever receives a handle (from a create, a cache lookup or a duplicate)
 * disposes it exactly once. The frame cache holds references of its own.
 *
 * Planar buffers ("yv17", "yvi7") hold 8-bit 4:2:0 pictures laid out as
 * Rasterkit's planar layout for the buffer's bounds: GetPixels gives the base
 * address and RK_GetPlanarBuffers the three planes. The planes have room for
 * whole macroblocks below and right of the bounds. Custom buffers hold opaque
 * bytes (compressed pictures, descriptions) of the size given at creation.
 */
#ifndef IMPORTER_SUITES_H
#define IMPORTER_SUITES_H

#include "ImporterSDK.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codes answered by every suite function below. */
enum FpixResult {
  FpixSuccess = 0,
  FpixErrorArgument = -1,   /* null handle or out pointer, bad size, unknown format */
  FpixErrorMemory = -2,     /* the host has no memory for the buffer                */
  FpixErrorNotFound = -3,   /* the cache holds no such frame                        */
  FpixErrorUnsupported = -4 /* the operation does not apply to this buffer         */
};

/* Access asked for with GetPixels and given at creation. */
enum FpixAccess {
  FpixAccessRead = 1,
  FpixAccessReadWrite = 2
};

/* A buffer's bounds in pixels: width = right - left, height = bottom - top. */
typedef struct FpixRect {
  int32_t left, top, right, bottom;
} FpixRect;

#pragma pack(push, 1)

/* ---------------------------------------------------------------------------
 * "Vistrel Fpix Suite" version 1: using and disposing pixel buffers.
 * ------------------------------------------------------------------------- */
#define kFpixSuiteName "Vistrel Fpix Suite"
#define kFpixSuiteVersion 1

typedef struct FpixSuite1 {
  /* 0: drops one reference; the buffer goes when the last one does. A null
     handle is ignored (answers FpixSuccess). */
  int32_t (*Dispose)(FpixHandle buffer);
  /* 1: the address of the buffer's data. access is an FpixAccess; asking for
     write access to a read-only buffer answers FpixErrorUnsupported. */
  int32_t (*GetPixels)(FpixHandle buffer, int32_t access, char** outPixels);
  /* 2: the buffer's bounds; left and top are 0. */
  int32_t (*GetBounds)(FpixHandle buffer, FpixRect* outBounds);
  /* 3: the four-character pixel format given at creation. */
  int32_t (*GetPixelFormat)(FpixHandle buffer, uint32_t* outPixelFormat);
  /* 4: the pixel aspect ratio given at creation. */
  int32_t (*GetPixelAspectRatio)(FpixHandle buffer, uint32_t* outNumerator, uint32_t* outDenominator);
  /* 5: bytes of data: a custom buffer's data size, a planar buffer's whole
     block (all three planes with their padding). */
  int32_t (*GetDataSize)(FpixHandle buffer, uint32_t* outBytes);
} FpixSuite1;
IMPORTER_SDK_STATIC_ASSERT(offsetof(FpixSuite1, Dispose) == 0, "Fpix slot 0");
IMPORTER_SDK_STATIC_ASSERT(offsetof(FpixSuite1, GetPixels) == 8, "Fpix slot 1");
IMPORTER_SDK_STATIC_ASSERT(offsetof(FpixSuite1, GetBounds) == 16, "Fpix slot 2");

/* ---------------------------------------------------------------------------
 * "Vistrel Fpix Creator 2 Suite" version 3: making pixel buffers.
 * ------------------------------------------------------------------------- */
#define kFpixCreatorSuiteName "Vistrel Fpix Creator 2 Suite"
#define kFpixCreatorSuiteVersion 3

typedef struct FpixCreatorSuite3 {
  /* 0: a planar buffer of width x height (1 to 16384 each) in pixelFormat
     ("yv17" or "yvi7"). clear = 0 leaves the samples undefined, otherwise they
     start at 0. fieldOrder is informational (0 = as the format says).
     On failure *outBuffer is set to null. */
  int32_t (*CreatePixelBuffer)(FpixHandle* outBuffer, int32_t access, uint32_t pixelFormat, uint32_t width,
                               uint32_t height, uint8_t clear, int32_t fieldOrder, uint32_t aspectNumerator,
                               uint32_t aspectDenominator);
  /* 1: another reference to the same buffer (the new handle is disposed on
     its own). */
  int32_t (*Duplicate)(FpixHandle buffer, FpixHandle* outBuffer);
  /* 2: a custom buffer of dataSize bytes (1 to 64 MiB, zero-filled) that
     carries pixelFormat, width x height and the aspect ratio as labels. */
  int32_t (*CreateCustomPixelBuffer)(FpixHandle* outBuffer, int32_t access, uint32_t pixelFormat, uint32_t width,
                                     uint32_t height, uint32_t aspectNumerator, uint32_t aspectDenominator,
                                     uint32_t dataSize);
} FpixCreatorSuite3;
IMPORTER_SDK_STATIC_ASSERT(offsetof(FpixCreatorSuite3, CreatePixelBuffer) == 0, "Creator slot 0");
IMPORTER_SDK_STATIC_ASSERT(offsetof(FpixCreatorSuite3, CreateCustomPixelBuffer) == 16, "Creator slot 2");

/* ---------------------------------------------------------------------------
 * "Vistrel Fpix Cache Suite" version 7: the host's frame caches.
 *
 * Decoded frames are keyed by (importerID, streamIndex, frame, width, height,
 * pixel format); raw frames (compressed pictures) by a NUL-terminated text
 * key. The cache keeps its own reference to every buffer it holds and evicts
 * the least recently used frames when it goes over the host's memory budget;
 * a buffer the plug-in still holds stays valid after eviction.
 * ------------------------------------------------------------------------- */
#define kFpixCacheSuiteName "Vistrel Fpix Cache Suite"
#define kFpixCacheSuiteVersion 7

typedef struct FpixCacheSuite7 {
  /* 0: adds buffer as frame of (importerID, streamIndex), keyed by the
     buffer's own bounds and pixel format; replaces an entry with that key.
     reserved1 and reserved2 must be 0. */
  int32_t (*AddFrameToCache)(int32_t importerID, int32_t streamIndex, FpixHandle buffer, int32_t frame,
                             const void* reserved1, int32_t reserved2);
  /* 1: looks the frame up for each of formatCount formats in turn (0 in a
     field matches any value; formatCount 0 matches any entry) and gives the
     first hit, with a new reference, in *outBuffer. Answers FpixSuccess, or
     FpixErrorNotFound with *outBuffer null. reserved1 and reserved2 must be 0. */
  int32_t (*GetFrameFromCache)(int32_t importerID, int32_t streamIndex, int32_t frame, int32_t formatCount,
                               const FrameFormat* formats, FpixHandle* outBuffer, const void* reserved1,
                               int32_t reserved2);
  /* 2: drops every decoded frame of importerID. Raw frames are keyed by
     text alone and go only by key (6) or eviction. */
  int32_t (*FlushImporter)(int32_t importerID);
  /* 3: drops every entry of that frame of (importerID, streamIndex), in any
     size and format. */
  int32_t (*RemoveFrame)(int32_t importerID, int32_t streamIndex, int32_t frame);
  /* 4: adds buffer under the text key; replaces an entry with that key. */
  int32_t (*AddRawFrameToCache)(const char* key, FpixHandle buffer);
  /* 5: the raw frame under key, with a new reference, in *outBuffer; null
     there (and FpixSuccess) when the cache has none. */
  int32_t (*GetRawFrameFromCache)(const char* key, FpixHandle* outBuffer);
  /* 6: drops the raw frame under key, if any. */
  int32_t (*RemoveRawFrame)(const char* key);
} FpixCacheSuite7;
IMPORTER_SDK_STATIC_ASSERT(offsetof(FpixCacheSuite7, AddFrameToCache) == 0, "Cache slot 0");
IMPORTER_SDK_STATIC_ASSERT(offsetof(FpixCacheSuite7, GetFrameFromCache) == 8, "Cache slot 1");
IMPORTER_SDK_STATIC_ASSERT(offsetof(FpixCacheSuite7, AddRawFrameToCache) == 32, "Cache slot 4");
IMPORTER_SDK_STATIC_ASSERT(offsetof(FpixCacheSuite7, GetRawFrameFromCache) == 40, "Cache slot 5");

/* ---------------------------------------------------------------------------
 * "Vistrel Error Suite" version 3: errors shown to the user.
 * ------------------------------------------------------------------------- */
#define kErrorSuiteName "Vistrel Error Suite"
#define kErrorSuiteVersion 3

enum ErrorKind {
  ErrorKindInformation = 0,
  ErrorKindWarning = 1,
  ErrorKindError = 2
};

typedef struct ErrorSuite3 {
  /* 0: reports a problem with the media at displayPath (both NUL-terminated
     UTF-16; displayPath may be null). The host copies the texts. */
  int32_t (*ReportStreamError)(int32_t kind, const char16_t* text, const char16_t* displayPath);
  /* 1: the same with NUL-terminated UTF-8 texts. */
  int32_t (*ReportStreamErrorUTF8)(int32_t kind, const char* text, const char* displayPath);
} ErrorSuite3;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ErrorSuite3, ReportStreamError) == 0, "Error slot 0");

/* ---------------------------------------------------------------------------
 * "Vistrel Media Accelerator Suite" version 4: whether the host offers a
 * hardware path for a codec. Handed on to the decoder library; the reference
 * host offers none unless a test enables it.
 * ------------------------------------------------------------------------- */
#define kMediaAcceleratorSuiteName "Vistrel Media Accelerator Suite"
#define kMediaAcceleratorSuiteVersion 4

typedef struct MediaAcceleratorSuite4 {
  /* 0: *outAvailable = 1 when decoding codecFourCC can be accelerated. */
  int32_t (*IsAccelerationAvailable)(uint32_t codecFourCC, int32_t* outAvailable);
  /* 1: *outEnabled = 1 when the user allows acceleration at all. */
  int32_t (*IsAccelerationEnabled)(int32_t* outEnabled);
} MediaAcceleratorSuite4;

/* ---------------------------------------------------------------------------
 * "Vistrel Threaded Work Suite" version 2: running an importer's work on the
 * host's worker threads.
 *
 * An importer registers a callback with a context once and then queues units
 * of work for it; each queued unit makes the host call the callback with the
 * context exactly once, on one of its worker threads, some time later. Units
 * of one registration may run at the same time on different threads and in
 * any order; the callback does its own locking. Callbacks should not block
 * for long: they hold a worker for as long as they run.
 *
 * Unregistering withdraws the units of that registration that have not
 * started and waits for the ones running on other threads; after it returns
 * no callback of the registration runs. It may be called from the
 * registration's own callback (the running call is not waited for). The
 * host drains every queued unit and joins its workers when it shuts down.
 * ------------------------------------------------------------------------- */
#define kThreadedWorkSuiteName "Vistrel Threaded Work Suite"
#define kThreadedWorkSuiteVersion 2

/* A registration; 0 is never a valid one. Handles are not reused. */
typedef uint64_t ThreadedWorkHandle;

/* The importer's work: called once per queued unit with the registration's
   context. */
typedef void (*ThreadedWorkCallback)(void* context);

typedef struct ThreadedWorkSuite2 {
  /* 0: the number of worker threads units run on (at least 1). */
  int32_t (*GetWorkerCount)(uint32_t* outCount);
  /* 1: queues one unit for the registration. FpixErrorNotFound for a handle
     that is not registered (never was, or was unregistered). */
  int32_t (*QueueWork)(ThreadedWorkHandle handle);
  /* 2: ends the registration (see above). FpixErrorNotFound for a handle
     that is not registered. */
  int32_t (*UnregisterWorkCallback)(ThreadedWorkHandle handle);
  /* 3: registers callback with context (passed through untouched, may be
     null) and writes the new handle to *outHandle. FpixErrorArgument, with
     *outHandle untouched, for a null callback or outHandle. */
  int32_t (*RegisterWorkCallback)(ThreadedWorkCallback callback, void* context, ThreadedWorkHandle* outHandle);
} ThreadedWorkSuite2;
IMPORTER_SDK_STATIC_ASSERT(sizeof(ThreadedWorkHandle) == 8, "work handle is 8 bytes");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ThreadedWorkSuite2, GetWorkerCount) == 0, "Threaded work slot 0");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ThreadedWorkSuite2, QueueWork) == 8, "Threaded work slot 1");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ThreadedWorkSuite2, UnregisterWorkCallback) == 16, "Threaded work slot 2");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ThreadedWorkSuite2, RegisterWorkCallback) == 24, "Threaded work slot 3");

#pragma pack(pop)

#ifdef __cplusplus
}
#endif

#endif /* IMPORTER_SUITES_H */

// StreamDecoder: the platform's MPEG-2 video decoder library (C API).
//
// The decoder works one coded frame at a time. The caller owns every picture:
// it passes the target planes to write and the planes of the reference
// pictures to predict from (pictures this library decoded earlier, at the same
// size and layout). Between calls an instance keeps only sequence-level state
// (sequence header and extension, quantiser matrices), so a picture decodes to
// the same bytes in whatever order the caller asks for it, given its
// references.
//
// Input: the coded data of one frame as one MP4 sample holds it: optionally a
// sequence header with its extensions and a GOP header, then one picture
// header with its extensions and slices (for field pictures, both fields).
//
// Output: planar 4:2:0, 8 bits per sample. Plane 0 is luma, plane 1 Cb,
// plane 2 Cr, each with its own row stride in bytes. Targets and references
// must have room for the coded size (the display size rounded up to whole
// macroblocks: 1920x1080 is coded as 1920x1088), reduced by the resolution
// shifts: luma (codedWidth >> hShift) x (codedHeight >> vShift), chroma half
// of that in each direction. The caller crops to the display size.
//
// Reduced sizes are decoded directly, not scaled from a full decode: each
// output sample approximates the average of the full-size samples it covers.
// In interlaced sequences at half height the fields stay apart: output line
// y holds field (y & 1), each line averaging two lines of that field.
//
// 4:2:2 sequences (422 profile) are decoded into the same 4:2:0 layout:
// each output chroma line averages two coded chroma lines (of one field in
// interlaced sequences), and chroma is predicted from the 4:2:0 references.
//
// Size: pictures never grow past the size of the first sequence an instance
// saw (or the size set with StreamDecoder_OptionPictureSize): a later
// sequence header that declares a larger size is refused.
//
// Threads: an instance serves one call at a time; distinct instances are
// independent. Start-up and shut-down may be called from any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STREAMDECODER_API __attribute__((visibility("default")))

/* Result codes. */
enum {
  StreamDecoder_OK = 0,
  StreamDecoder_ErrorArgument = 1,    /* null handle or planes, bad shift, byte count too large */
  StreamDecoder_ErrorNoSequence = 2,  /* no sequence header seen yet; target untouched */
  StreamDecoder_ErrorStream = 3,      /* corrupt or truncated data; target holds a concealed picture */
  StreamDecoder_ErrorUnsupported = 4, /* a stream feature this library does not decode; target concealed */
  StreamDecoder_ErrorReference = 5,   /* a reference the picture needs was not given; target concealed */
  StreamDecoder_ErrorMemory = 6
};

/* Picture type codes as the caller passes them. The coded picture's own type
   is what the decoder follows; the code is a cross-check (a mismatch is a
   stream error). Pass 0 to skip the check. */
enum {
  StreamDecoder_PictureI = 1,
  StreamDecoder_PictureP = 2,
  StreamDecoder_PictureB = 3
};

/* Three planes and their row strides (bytes; may be negative). */
typedef struct StreamDecoder_Planes {
  uint8_t* plane[3];
  int32_t stride[3];
} StreamDecoder_Planes;

typedef struct StreamDecoder_Instance* StreamDecoder_Handle;

/* What a sequence header and its extensions declare. */
typedef struct StreamDecoder_SequenceInfo {
  int32_t displayWidth;  /* horizontal_size */
  int32_t displayHeight; /* vertical_size */
  int32_t codedWidth;    /* rounded up to whole macroblocks */
  int32_t codedHeight;   /* rounded up to whole macroblocks (32 lines for interlaced sequences) */
  int32_t chromaFormat;  /* 1 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4 */
  int32_t progressiveSequence;
  int32_t mpeg2;           /* 1 when a sequence extension follows the header */
  int32_t profileAndLevel; /* profile_and_level_indication, 0 for MPEG-1 */
  int32_t aspectRatioCode;
  int32_t frameRateCode;
  int32_t frameRateExtN;
  int32_t frameRateExtD;
  int64_t bitRate;       /* bits per second */
  int32_t vbvBufferSize; /* in 16-kbit units */
  int32_t lowDelay;
} StreamDecoder_SequenceInfo;

/* What a picture header and its coding extension declare (first field for
   field pictures). */
typedef struct StreamDecoder_PictureInfo {
  int32_t pictureType; /* 1 I, 2 P, 3 B */
  int32_t temporalReference;
  int32_t pictureStructure; /* 1 top field, 2 bottom field, 3 frame */
  int32_t topFieldFirst;
  int32_t repeatFirstField;
  int32_t progressiveFrame;
  int32_t hasSequenceHeader; /* the buffer starts a sequence (header before the picture) */
  int32_t hasGopHeader;
  int32_t closedGop;
  int32_t brokenLink;
} StreamDecoder_PictureInfo;

/* Starts the library. Calls nest: each start-up is matched by a shut-down. Returns 0. */
STREAMDECODER_API int32_t StreamDecoder_Startup(void);

/* Ends one start-up. Returns 0. */
STREAMDECODER_API int32_t StreamDecoder_Shutdown(void);

/* Opens an instance with a data buffer of bufferSize bytes that the instance
   owns (the caller reads each coded frame into it, then calls
   StreamDecoder_GetFrameFromBuffer with its byte count). callerRecord is the
   caller's own record, as its host contract has it handed over; the decoder
   neither reads nor keeps it, and it may be null. On failure *outHandle and
   *outDataBuffer are set to null and the result is non-zero. */
STREAMDECODER_API int32_t StreamDecoder_OpenBufferInstance(const void* callerRecord, uint32_t bufferSize,
                                                           StreamDecoder_Handle* outHandle, uint8_t** outDataBuffer);

/* Decodes the first byteCount bytes of the instance's data buffer into target.
   past and future are the forward and backward reference pictures (null when
   absent): a P picture needs past, a B picture both. hShift (0..2) and vShift
   (0..1) reduce the output width and height by that power of two; references
   must be at the same reduced size.
   Returns 0 when target holds the decoded picture. Any other value is a
   failure; after ErrorStream, ErrorReference or ErrorUnsupported the target
   still holds a usable picture (damaged macroblocks concealed from past
   where given, grey otherwise). After ErrorNoSequence (no sequence header
   seen yet, so the size is unknown) the target is left as it was. */
STREAMDECODER_API int32_t StreamDecoder_GetFrameFromBuffer(StreamDecoder_Handle handle, uint32_t byteCount,
                                                           int32_t pictureType, const StreamDecoder_Planes* target,
                                                           const StreamDecoder_Planes* past,
                                                           const StreamDecoder_Planes* future, int32_t hShift,
                                                           int32_t vShift);

/* Releases the instance and its data buffer. A null handle is ignored. Returns 0. */
STREAMDECODER_API int32_t StreamDecoder_CloseFile(StreamDecoder_Handle handle);

/* The sequence the instance last saw. Returns 0, or ErrorNoSequence before
   the first sequence header. */
STREAMDECODER_API int32_t StreamDecoder_GetSequenceInfo(StreamDecoder_Handle handle, StreamDecoder_SequenceInfo* out);

/* Reads the sequence header (with its extension) at the start of, or
   anywhere in, data without decoding. Returns 0 when one was found. */
STREAMDECODER_API int32_t StreamDecoder_ParseSequence(const uint8_t* data, size_t byteCount,
                                                      StreamDecoder_SequenceInfo* out);

/* Reads the first picture header (with its coding extension) in data without
   decoding. Returns 0 when one was found. */
STREAMDECODER_API int32_t StreamDecoder_ParsePicture(const uint8_t* data, size_t byteCount,
                                                     StreamDecoder_PictureInfo* out);

/* Settings, per instance. */
enum {
  /* Number of threads decoding slices of one picture in parallel; 0 or 1 = off
     (the default), at most 64. The instance keeps a pool of value - 1 worker
     threads of its own (started at the next decode, stopped when the value
     changes or the instance closes); the calling thread works too, and the
     call still returns only when the picture is complete. The slices of one
     macroblock row stay together and in stream order, so pictures and
     results are the same as with the pool off, damaged streams included.
     When no thread can be started the slices are decoded in order. */
  StreamDecoder_OptionSliceThreads = 1,
  /* Kernels: 0 = the fastest this processor runs (the default), 1 = the
     portable ones. Both give the same pictures. */
  StreamDecoder_OptionKernels = 2,
  /* The coded luma size the caller's pictures have room for, as
     (width << 16) | height at full resolution. A sequence header that
     declares a larger coded size is refused (ErrorStream) rather than
     decoded past the caller's buffers. 0 (the default) takes the size of the
     first sequence the instance sees. */
  StreamDecoder_OptionPictureSize = 3
};
STREAMDECODER_API int32_t StreamDecoder_SetOption(StreamDecoder_Handle handle, int32_t option, int32_t value);

#ifdef __cplusplus
}
#endif

/*
 * ImporterSDK.h: the calling contract between a host and an importer plug-in.
 *
 * An importer is a shared library that exports one C function:
 *
 *     int32_t xImportEntry(int32_t selector, ImportStdParms* stdParms,
 *                          ImportParam param1, ImportParam param2);
 *
 * The host calls it for everything (start-up, format registration, opening a
 * file, properties, video, audio, metadata, shut-down). The selector says what
 * is asked; param1 and param2 are pointer-sized values whose meaning depends on
 * the selector (an index, a record pointer, or the plug-in's per-file instance
 * itself). Every call answers a 32-bit result code.
 *
 * Loading a plug-in (what a host does):
 *   1. dlopen() the module and dlsym() "xImportEntry".
 *   2. Build an ImportStdParms whose HostFuncs gives the memory table and the
 *      utility table; the utility table's getBasicSuite returns a BasicSuite
 *      through which the plug-in acquires every other suite by name and
 *      version. The same ImportStdParms is passed with every call.
 *   3. Call selInit with an ImportInitRec (answer resultInitDone), then
 *      selGetIndexedFormat with index 0, 1, ... until resultNoMoreEntries.
 *   4. For each file: selOpenFile with an ImportOpenFileRec whose instance is
 *      null; keep the instance the plug-in stores there and hand it back with
 *      every later call for that file (where it goes is stated per selector
 *      below); selCloseFile / selDisposeFile when done.
 *   5. selShutdown, then dlclose().
 * The host may call the entry point from several threads at once, also for
 * one file: opening, closing, disposing of and asking for the properties of a
 * file wait for its running requests and run alone, while its frame, audio,
 * timecode and metadata requests run together (one frame request and one
 * audio request at a time). A call for an instance after its disposal is the
 * host's fault and cannot be caught.
 *
 * Every record is byte-packed and little-endian; pointers are 64 bits. The
 * offsets below are part of the contract and are checked at compile time.
 * Fields marked "reserved" are never read or written by the plug-in; a host
 * should zero them.
 *
 * Other parts of the contract live in sections marked "-- section: ... --";
 * each area adds its records to its own section.
 */
#ifndef IMPORTER_SDK_H
#define IMPORTER_SDK_H

/* The records' fields, byte offsets and notes are aligned by hand. */
/* clang-format off */

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#define IMPORTER_SDK_STATIC_ASSERT static_assert
#else
#define IMPORTER_SDK_STATIC_ASSERT _Static_assert
#endif

/* A pointer-sized selector argument. */
typedef intptr_t ImportParam;

/* ---------------------------------------------------------------------------
 * Selectors (valid values 0 to 74). Every other value is answered with
 * resultUnsupported. The selectors after selGetCreationDate have no handler:
 * the plug-in answers them itself and the host fills no data for them; each
 * is named for its answer.
 * ------------------------------------------------------------------------- */
enum ImportSelector {
  selInit = 0,                  /* p1: ImportInitRec*                                   */
  selShutdown = 1,              /* no arguments                                         */
  selCloseFile = 8,             /* p1: ImportOpenStatusRec* (may be 0), p2: instance    */
  selDisposeFile = 9,           /* p2: instance; destroys it                            */
  selGetAnalysisDetails = 12,   /* p2: record, instance first                           */
  selGetIndexedFormat = 14,     /* p1: index, p2: ImportFormatRec*                      */
  selQueryHostType = 24,        /* no data                                              */
  selImportAudio = 25,          /* p2: ImportAudioRec* (instance at byte 20)            */
  selGetIndexedPixelFormat = 27,/* p1: index, p2: ImportIndexedPixelFormatRec*          */
  selGetClipInfo = 37,          /* p2: clip-info record (instance at byte 198)          */
  selOpenFile = 39,             /* p1: ImportOpenStatusRec*, p2: ImportOpenFileRec*     */
  selGetFrameSize = 45,         /* p1: ImportFrameSizeRec*                              */
  selCreateAsyncImporter = 46,  /* p1: ImportCreateAsyncRec* (instance first)           */
  selGetSourceVideo = 47,       /* p2: record, instance first                           */
  selCopyOrTrimClip = 51,       /* p1: record, instance first                           */
  selGetTimecode = 52,          /* p2: record, instance first                           */
  selGetSubtypeNames = 54,      /* p2: ImportSubtypeNamesRec** (filled by the plug-in)  */
  selGetCreationDate = 55,      /* p1: record, p2: instance                             */

  /* resultSuccess. Instance first in the record at p2. */
  selAcknowledged13 = 13,
  selAcknowledged23 = 23,
  selAcknowledged53 = 53,
  /* resultUnsupported. Instance in the record at p2 (byte 92 for 5, byte 20
     for 29 and 30, first for 49 and 72) or first in the record at p1 (40, 48). */
  selDeclined5 = 5,
  selDeclined29 = 29,
  selDeclined30 = 30,
  selDeclined40 = 40,
  selDeclined48 = 48,
  selDeclined49 = 49,
  selDeclined72 = 72,
  /* resultNoInstance without an instance, else resultUnsupported. Instance
     first in the record at p1 (56, 59, 60) or at p2 (the others). */
  selInstanceCheck56 = 56,
  selInstanceCheck58 = 58,
  selInstanceCheck59 = 59,
  selInstanceCheck60 = 60,
  selInstanceCheck61 = 61,
  selInstanceCheck62 = 62,
  selInstanceCheck63 = 63,
  selInstanceCheck64 = 64,
  selInstanceCheck67 = 67,
  selInstanceCheck68 = 68,
  selInstanceCheck69 = 69,
  selInstanceCheck70 = 70,
  selInstanceCheck73 = 73,
  selInstanceCheck74 = 74,
  /* resultFixedAnswer28 and resultFixedAnswer36; no data. */
  selFixedAnswer28 = 28,
  selFixedAnswer36 = 36,

  selLastSelector = 74
};

/* ---------------------------------------------------------------------------
 * Result codes (32-bit signed).
 * ------------------------------------------------------------------------- */
enum ImportResult {
  resultSuccess = 0,
  resultUnsupported = 3,        /* selector not handled; the default answer           */
  resultDecoderUnavailable = 4, /* opening a file: no decoder buffer instance          */
  resultNoInstance = 5,         /* the selector needs the file's instance; none given  */
  resultOutOfMemory = 6,        /* a host allocation gave no block (or there was no
                                   memory table / no place to store the block); the
                                   plug-in wrote nothing                              */
  resultFileRejected = 31,      /* not a file this plug-in imports; try another one   */
  resultFileClosed = 32,        /* a frame or audio request for a file closed with
                                   selCloseFile and not opened again; nothing
                                   written                                            */
  resultInitFailed = 39,        /* initialisation cannot proceed: no stdParms, no
                                   utility table or basic suite getter, or no init
                                   record; nothing written                            */
  resultInstanceFailed = 99,    /* creating the per-file instance failed              */
  resultFixedAnswer28 = 100,    /* the fixed answer of selector 28                    */
  resultFixedAnswer36 = 101,    /* the fixed answer of selector 36                    */
  resultNoMoreEntries = 301,    /* an indexed query went past the last entry          */
  resultInitDone = 400          /* initialisation succeeded                           */
};

/* AcquireSuite answers this when the host gave no basic suite yet. */
#define errNoBasicSuite ((int32_t)0x21416371)

#pragma pack(push, 1)

/* ---------------------------------------------------------------------------
 * Host function tables.
 * ------------------------------------------------------------------------- */

/* Memory. Blocks handed to the plug-in belong to the host; the plug-in never
   frees them. */
typedef struct HostMemoryFuncs {
  /* 0: frees a block the host allocated (null is ignored). */
  void (*releaseBlock)(char* block);
  /* 8: the size of a block in bytes, 0 for null. */
  uint32_t (*getBlockSize)(char* block);
  /* 16-63: reserved (null). */
  void* reserved[6];
  /* 64: allocates size bytes, zero-filled; null when the host has no memory. */
  char* (*allocateBlock)(uint32_t size);
} HostMemoryFuncs;
IMPORTER_SDK_STATIC_ASSERT(offsetof(HostMemoryFuncs, allocateBlock) == 64, "allocateBlock at 64");

struct BasicSuite;

/* Utilities. */
typedef struct HostUtilFuncs {
  /* 0-55: reserved (null). */
  void* reserved[7];
  /* 56: the host's basic suite; never null in a conforming host. */
  const struct BasicSuite* (*getBasicSuite)(void);
} HostUtilFuncs;
IMPORTER_SDK_STATIC_ASSERT(offsetof(HostUtilFuncs, getBasicSuite) == 56, "getBasicSuite at 56");

typedef struct HostFuncs {
  /* 0: the host's interface version (1). */
  int32_t interfaceVersion;
  /* 4: memory table. */
  const HostMemoryFuncs* memoryFuncs;
  /* 12-27: reserved (null). */
  void* reserved[2];
  /* 28: utility table. */
  const HostUtilFuncs* utilFuncs;
} HostFuncs;
IMPORTER_SDK_STATIC_ASSERT(offsetof(HostFuncs, memoryFuncs) == 4, "memoryFuncs at 4");
IMPORTER_SDK_STATIC_ASSERT(offsetof(HostFuncs, utilFuncs) == 28, "utilFuncs at 28");

/* Passed with every selector. */
typedef struct ImportStdParms {
  /* 0: the host's interface version (1). */
  int32_t interfaceVersion;
  /* 4: the host application's own version number (informational). */
  int32_t hostVersion;
  /* 8: reserved (0). */
  int32_t reserved;
  /* 12: the host function tables. */
  const HostFuncs* funcs;
} ImportStdParms;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportStdParms, funcs) == 12, "funcs at 12");

/* The basic suite: acquires every other suite by name and version. Names are
   NUL-terminated 8-bit text, compared by content. */
typedef struct BasicSuite {
  /* Fills *suite with the suite's function table and answers 0; answers
     non-zero (and leaves *suite as it was) for a suite the host does not have. */
  int32_t (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  /* Ends one acquisition. Answers 0, non-zero for a suite never acquired. */
  int32_t (*ReleaseSuite)(const char* name, int32_t version);
} BasicSuite;

/* ---------------------------------------------------------------------------
 * selInit (0): param1 points to this record. The host fills every field it
 * knows; the plug-in writes the fields marked "out" and no others.
 * ------------------------------------------------------------------------- */
typedef struct ImportInitRec {
  int32_t sdkVersion;            /* 0:  in, the host's interface version             */
  int32_t hostVersion;           /* 4:  in                                            */
  int32_t reserved8;             /* 8                                                 */
  int32_t writesFiles;           /* 12: out, 1 when the plug-in can also write files  */
  int32_t reserved16[5];         /* 16-35                                             */
  int32_t keepsFilesOpen;        /* 36: out, 1 when files must stay open between calls
                                        and the host should not close them itself     */
  int32_t reserved40[2];         /* 40-47                                             */
  int32_t hasClipInfo;           /* 48: out, 1 when selGetClipInfo is answered        */
  int32_t priority;              /* 52: out, precedence among importers claiming the
                                        same extension (higher first)                 */
  int32_t canCopyOrTrim;         /* 56: out, 1 when selCopyOrTrimClip is answered     */
  int32_t reserved60[3];         /* 60-71                                             */
  int32_t hasAsyncImporter;      /* 72: out, 1 when selCreateAsyncImporter is answered*/
  int32_t reserved76[2];         /* 76-83                                             */
  int32_t hasTimecode;           /* 84: out, 1 when selGetTimecode is answered        */
  int32_t hasMetadata;           /* 88: out, 1 when analysis details and creation
                                        date are answered                             */
  int32_t reserved92[9];         /* 92-127                                            */
} ImportInitRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInitRec, writesFiles) == 12, "init 12");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInitRec, keepsFilesOpen) == 36, "init 36");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInitRec, hasClipInfo) == 48, "init 48");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInitRec, priority) == 52, "init 52");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInitRec, canCopyOrTrim) == 56, "init 56");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInitRec, hasAsyncImporter) == 72, "init 72");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInitRec, hasTimecode) == 84, "init 84");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInitRec, hasMetadata) == 88, "init 88");
IMPORTER_SDK_STATIC_ASSERT(sizeof(ImportInitRec) == 128, "init size");

/* ---------------------------------------------------------------------------
 * selGetIndexedFormat (14): param1 is the index, param2 points to this record.
 * For an index past the last format the plug-in answers resultNoMoreEntries
 * and writes nothing. Bytes 8-11 and the bytes after the extension list's
 * closing NUL are never written.
 * ------------------------------------------------------------------------- */
typedef struct ImportFormatRec {
  uint32_t fileType;             /* 0:  four-character file type code                */
  uint32_t flags;                /* 4:  format capability flags                       */
  uint32_t reserved8;            /* 8                                                 */
  char name[256];                /* 12: display name, NUL-terminated UTF-8            */
  char shortName[32];            /* 268: short name, NUL-terminated UTF-8             */
  char extensions[256];          /* 300: NUL-terminated extensions, closed by an empty
                                         one ("mp4\0\0")                              */
} ImportFormatRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFormatRec, flags) == 4, "format 4");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFormatRec, name) == 12, "format 12");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFormatRec, shortName) == 268, "format 268");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFormatRec, extensions) == 300, "format 300");

/* ---------------------------------------------------------------------------
 * selOpenFile (39).
 * param1 points to an ImportOpenStatusRec, param2 to an ImportOpenFileRec.
 * When the record's instance is null the plug-in creates one and stores it
 * there (or leaves null when the open fails). selCloseFile (8) may pass the
 * same status record as param1, or 0.
 * ------------------------------------------------------------------------- */
typedef struct ImportOpenStatusRec {
  uint64_t decoderReady;         /* 0: set to 1 once the file's decoder is open       */
} ImportOpenStatusRec;

typedef struct ImportOpenFileRec {
  uint64_t fileRef;              /* 0:  host's reference for the file, handed back to
                                        the host's file manager suite                 */
  int32_t reserved8;             /* 8                                                 */
  const char16_t* path;          /* 12: the file's path, NUL-terminated UTF-16        */
  uint8_t reserved20[16];        /* 20-35                                             */
  void* instance;                /* 36: the plug-in's per-file instance (in/out)      */
  uint8_t reserved44[8];         /* 44-51                                             */
  int32_t importerID;            /* 52: the host's ID for this importer and file      */
  uint64_t ioBufferHint;         /* 56: out, bytes of read buffering the host should
                                        keep for this file                            */
} ImportOpenFileRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportOpenFileRec, path) == 12, "open 12");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportOpenFileRec, instance) == 36, "open 36");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportOpenFileRec, importerID) == 52, "open 52");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportOpenFileRec, ioBufferHint) == 56, "open 56");

/* ---------------------------------------------------------------------------
 * Records that carry only the instance.
 *
 * The instance is the first field for selectors 12, 13, 23, 24, 27, 47, 49,
 * 52, 53, 58, 61-64, 67-70, 72-74 (record at param2) and 40, 45, 46, 48, 51,
 * 56, 59, 60 (record at param1). Selectors 8, 9 and 55 pass the instance as
 * param2 itself. A null record counts as "no instance".
 * ------------------------------------------------------------------------- */
typedef struct ImportInstanceRec {
  void* instance;                /* 0 */
} ImportInstanceRec;

/* Selectors 29 and 30: the instance at byte 20 of the record at param2. */
typedef struct ImportInstanceAt20Rec {
  uint8_t reserved0[20];
  void* instance;                /* 20 */
} ImportInstanceAt20Rec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInstanceAt20Rec, instance) == 20, "sel 29/30 instance at 20");

/* Selector 5: the instance at byte 92 of the record at param2. */
typedef struct ImportInstanceAt92Rec {
  uint8_t reserved0[92];
  void* instance;                /* 92 */
} ImportInstanceAt92Rec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportInstanceAt92Rec, instance) == 92, "sel 5 instance at 92");

/* selGetIndexedPixelFormat (27): param1 is the index; for index 0 the clip's
   native decoded format, 1 the compressed-frame description format, 2 the
   compressed-frame format; resultNoMoreEntries (nothing written) past that. */
typedef struct ImportIndexedPixelFormatRec {
  void* instance;                /* 0 */
  uint32_t pixelFormat;          /* 8: out, four-character code */
} ImportIndexedPixelFormatRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportIndexedPixelFormatRec, pixelFormat) == 8, "sel 27 format at 8");

/* Pixel-format codes (the four bytes in memory spell the name). */
#define PixelFormat_YUV420Progressive ((uint32_t)0x37317679)  /* "yv17" */
#define PixelFormat_YUV420Interlaced  ((uint32_t)0x37697679)  /* "yvi7" */
#define PixelFormat_EmptyClip         ((uint32_t)0x66646162)  /* "badf" */
#define PixelFormat_CompressedInfo    ((uint32_t)0x58494D40)  /* "@MIX" */
#define PixelFormat_Compressed        ((uint32_t)0x30344D40)  /* "@M40" */

/* selGetFrameSize (45): the record at param1. */
typedef struct ImportFrameSizeRec {
  void* instance;                /* 0 */
  uint8_t reserved8[16];         /* 8-23 */
  int32_t width;                 /* 24: out, frame width in pixels  */
  int32_t height;                /* 28: out, frame height in pixels */
} ImportFrameSizeRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFrameSizeRec, width) == 24, "sel 45 width at 24");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFrameSizeRec, height) == 28, "sel 45 height at 28");

/* selGetSubtypeNames (54): param2 points to an ImportSubtypeNamesRec* that the
   plug-in sets to a block it allocated with the host's allocateBlock (the host
   owns it then). When no block can be had the answer is resultOutOfMemory and
   nothing is written. */
typedef struct ImportSubtypeNamesRec {
  uint32_t subtype;              /* 0: four-character subtype code                     */
  char16_t name[256];            /* 4: NUL-terminated UTF-16 display name (cut to fit) */
} ImportSubtypeNamesRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportSubtypeNamesRec, name) == 4, "subtype name at 4");
IMPORTER_SDK_STATIC_ASSERT(sizeof(ImportSubtypeNamesRec) == 516, "subtype record size");

/* -- section: audio request (selector 25) ------------------------------------ */
/* selImportAudio (25): param2 points to an ImportAudioRec; the plug-in fills
   the arrays it names and does not write the record. Call it after
   selGetClipInfo, which announces the audio: 48000 Hz, audioChannels arrays
   (1, 2 or 4: every stored channel), audioSampleFrames sample frames in all.

   Samples are 32-bit floats in -1.0 .. +1.0 (16-bit audio as s / 32768,
   24-bit as s / 8388608, exactly). Answers:
     resultSuccess  frameCount frames written to every array; frames at or
                    past the end of the clip are 0.0, so a request that
                    starts at the end gets silence;
     resultAudioPastEnd  the position is past the end of the clip; nothing
                    written;
     resultFileClosed  the file was closed (selCloseFile) and not opened
                    again; nothing written;
     resultAudioReadFailed  a read inside the clip fell short: the media
                    file holds less than its index says (cut short or
                    changed after the open);
     other          another read error.
   After a read error the frames before the failing read are written and
   the rest of the arrays is left as it was.
   A negative position continues where the previous request ended (the
   sequential-playback form); after an error, or after a request that reached
   the end, there is nothing to continue and the request is silence. One
   request at a time per instance. */
enum ImportAudioResult {
  resultAudioPastEnd = 1,       /* selImportAudio: the position lies past the end     */
  resultAudioReadFailed = 2     /* selImportAudio: a read inside the clip fell short  */
};
typedef struct ImportAudioRec {
  int64_t position;              /* 0:  first sample frame wanted, counted from the start of the clip (or take); negative: continue */
  uint32_t frameCount;           /* 8:  sample frames wanted: the length of every array                 */
  float** buffers;               /* 12: audioChannels arrays of frameCount floats, channel 0 first      */
  void* instance;                /* 20: the plug-in's per-file instance                                 */
} ImportAudioRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportAudioRec, position) == 0, "sel 25 position at 0");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportAudioRec, frameCount) == 8, "sel 25 frame count at 8");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportAudioRec, buffers) == 12, "sel 25 buffers at 12");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportAudioRec, instance) == 20, "sel 25 instance at 20");
IMPORTER_SDK_STATIC_ASSERT(sizeof(ImportAudioRec) == 28, "sel 25 record size");
/* -- end section: audio request ---------------------------------------------- */

/* -- section: clip info / file info (selector 37) ---------------------------- */
/* selGetClipInfo (37): param1 points to an ImportFileInfoRec that the
   plug-in fills, param2 to an ImportClipInfoRec. Call it after selOpenFile:
   the properties come from the clip's non-real-time XML and from the media
   files that the open read. When the clip-info record's instance is null the
   plug-in creates one and stores it there, but such a fresh instance has no
   clip yet and answers resultNoClipInfo.

   The plug-in also keeps the properties in the instance: the frame size for
   selGetFrameSize, the frame duration, pixel aspect ratio and stream index
   for video requests, and the audio setup for selImportAudio.

   Answers:
     resultSuccess        the record is filled;
     resultNoClipInfo     no clip (the instance has no media files) or its
                          non-real-time XML is missing, unreadable, not
                          NonRealTimeMeta, or lacks VideoFormat with its
                          VideoFrame and VideoLayout; nothing written;
     resultUnknownFormat  the XML names a codec, frame rate (formatFps), size
                          (pixel, numOfVerticalLine), aspect ratio, or audio
                          channel count the plug-in does not know; nothing
                          written;
     resultBadRecord      param1 is null. */
typedef struct ImportFileInfoRec {
  int32_t hasVideo;              /* 0:   1 (every clip this plug-in opens has video)  */
  int32_t width;                 /* 4:   frame width in pixels (1920, 1440 or 1280)    */
  int32_t height;                /* 8:   frame height in lines (1080, 720 or 540)      */
  int32_t pixelAspectNumerator;  /* 12:  shape of one pixel, width / height: 4/3 for   */
  int32_t pixelAspectDenominator;/* 16:  1440x1080 at 16:9; 1/1 for 1920x1080, 1280x720 */
  uint32_t frameRateTimeScale;   /* 20:  frames per second = timeScale / sampleSize:   */
  uint32_t frameRateSampleSize;  /* 24:  30000/1001 for 29.97 and 59.94i, 25/1 for 50i */
  int64_t frameDuration;         /* 28:  one frame in host ticks (the Vistrel Time
                                         Suite's ticks per second x sampleSize /
                                         timeScale)                                   */
  int32_t fieldOrder;            /* 36:  ImportFieldOrder: progressive, or upper field
                                         first for interlaced material               */
  uint32_t pixelFormat;          /* 40:  the native decoded format (selector 27 index 0) */
  int64_t durationFrames;        /* 44:  frames of the whole clip, every media file of a
                                         take included                               */
  uint32_t videoBitrate;         /* 52:  bits per second of the clip's last media file:
                                         25000000, 35000000, 18300000 or 50000000      */
  char codecName[64];            /* 56:  the videoCodec text, NUL-terminated UTF-8     */
  int32_t hasAudio;              /* 120: 1 when the clip carries audio                 */
  int32_t audioSampleRate;       /* 124: 48000 (0 without audio)                       */
  int32_t audioChannels;         /* 128: channels delivered by selImportAudio, 1 to 4  */
  int32_t audioBitsPerSample;    /* 132: 16 or 24 as stored (delivered as 32-bit float) */
  int64_t audioSampleFrames;     /* 136: sample frames of the whole clip               */
} ImportFileInfoRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFileInfoRec, pixelAspectNumerator) == 12, "file info 12");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFileInfoRec, frameDuration) == 28, "file info 28");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFileInfoRec, durationFrames) == 44, "file info 44");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFileInfoRec, codecName) == 56, "file info 56");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFileInfoRec, hasAudio) == 120, "file info 120");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportFileInfoRec, audioSampleFrames) == 136, "file info 136");
IMPORTER_SDK_STATIC_ASSERT(sizeof(ImportFileInfoRec) == 144, "file info size");

enum ImportFieldOrder {
  fieldOrderProgressive = 0,
  fieldOrderUpperFirst = 1,
  fieldOrderLowerFirst = 2
};

typedef struct ImportClipInfoRec {
  int32_t streamIndex;           /* 0:   in, the host's number for this clip's stream;
                                         the plug-in keys its frames in the host frame
                                         cache with it                                */
  uint8_t reserved4[194];        /* 4-197                                             */
  void* instance;                /* 198: the plug-in's per-file instance (in/out)      */
} ImportClipInfoRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportClipInfoRec, instance) == 198, "sel 37 instance at 198");

#define resultNoClipInfo ((int32_t)17)     /* 37: no clip or no usable non-real-time XML */
#define resultUnknownFormat ((int32_t)18)  /* 37: a format value the plug-in does not know */
/* -- end section: clip info / file info -------------------------------------- */

/* -- section: source video (selector 47) and frame formats ------------------- */
/* A host pixel buffer, created and disposed through the Fpix suites
   (ImporterSuites.h). Reference counted: every party that receives a handle
   disposes it once. */
typedef struct FpixOpaque* FpixHandle;

/* One format the host accepts, 12 bytes. 0 in a field accepts any value. */
typedef struct FrameFormat {
  uint32_t width;                /* 0 */
  uint32_t height;               /* 4 */
  uint32_t pixelFormat;          /* 8: four-character code */
} FrameFormat;
IMPORTER_SDK_STATIC_ASSERT(offsetof(FrameFormat, height) == 4, "FrameFormat height at 4");
IMPORTER_SDK_STATIC_ASSERT(offsetof(FrameFormat, pixelFormat) == 8, "FrameFormat pixel format at 8");
IMPORTER_SDK_STATIC_ASSERT(sizeof(FrameFormat) == 12, "FrameFormat size");

/* selGetSourceVideo (47): param2 points to this record, param1 is unused.
   The same record is the tail of the asynchronous importer's read record.
   The plug-in picks the first format it can supply: the clip's native format
   (or 0) at the frame size, half or quarter width, full or half height (or 0).
   The frame is frameTime / the clip's frame duration; a time before 0 is the
   first frame, a time past the clip's end its last frame. Requests for one
   instance must not overlap (they share its decoder); different instances
   may be asked from different threads.
   Answers:
     resultSuccess          *outFrame holds a buffer the host now owns; when a
                            picture cannot be decoded the buffer is filled with
                            a flat colour and a stream error is reported
                            through the error suite;
     resultNoMatchingFormat none of the formats can be supplied, or the clip has
                            no media or no properties yet (selector 37 not
                            answered); nothing written;
     resultSuccess          (first format PixelFormat_Compressed) *outFrame
                            holds the frame's coded picture in a custom buffer
                            of that format (see the asynchronous importer's
                            section), from the raw-frame cache or read now;
     resultCompressedFrameUnavailable  (first format PixelFormat_Compressed)
                            the picture cannot be read; nothing written;
     resultOutOfMemory      no buffer could be created; nothing written;
     resultFileClosed       the file is closed (selCloseFile, not opened
                            again); nothing written;
     resultBadRecord        param2 or its outFrame is null. */
typedef struct SourceFrameRecord {
  void* privateData;             /* 0:  the plug-in's per-file instance (selector 47)
                                        or its asynchronous importer                  */
  int32_t reserved8;             /* 8                                                 */
  int64_t frameTime;             /* 12: requested time in host ticks                  */
  const FrameFormat* formats;    /* 20: acceptable formats, most wanted first         */
  int32_t formatCount;           /* 28: entries in formats; 0 accepts any             */
  int32_t reserved32;            /* 32                                                */
  FpixHandle* outFrame;          /* 36: where the plug-in stores the buffer           */
} SourceFrameRecord;
IMPORTER_SDK_STATIC_ASSERT(offsetof(SourceFrameRecord, reserved8) == 8, "source reserved at 8");
IMPORTER_SDK_STATIC_ASSERT(offsetof(SourceFrameRecord, frameTime) == 12, "source frame time at 12");
IMPORTER_SDK_STATIC_ASSERT(offsetof(SourceFrameRecord, formats) == 20, "source formats at 20");
IMPORTER_SDK_STATIC_ASSERT(offsetof(SourceFrameRecord, formatCount) == 28, "source format count at 28");
IMPORTER_SDK_STATIC_ASSERT(offsetof(SourceFrameRecord, outFrame) == 36, "source out frame at 36");
IMPORTER_SDK_STATIC_ASSERT(sizeof(SourceFrameRecord) == 44, "source frame record size");

/* selGetSourceVideo: none of the request's formats can be supplied. */
#define resultNoMatchingFormat ((int32_t)7)
/* selGetSourceVideo: the compressed picture of the frame cannot be read. */
#define resultCompressedFrameUnavailable ((int32_t)0xC0000)
/* -- end section: source video ----------------------------------------------- */

/* -- section: asynchronous importer (selector 46) ---------------------------- */
/* An asynchronous importer takes frame requests ahead of time, prepares each
   on the host's worker threads (the "Vistrel Threaded Work Suite") and later
   hands the prepared frame over without waiting. It serves one open clip and
   shares that clip's cache identity (the open's importerID and the stream
   index of selGetClipInfo), so frames it prepares are the same host cache
   entries the synchronous selGetSourceVideo reads and writes, and the other
   way round.

   Creating one. selCreateAsyncImporter (46): param1 points to an
   ImportCreateAsyncRec whose instance is an open clip with its properties
   read (selGetClipInfo). The plug-in writes entry and asyncImporter and
   answers resultSuccess, or answers resultAsyncOutOfMemory (nothing written),
   resultFileClosed (the file was closed and not opened since) or
   resultNoInstance. A host may create several for one clip; each has a
   decoder of its own, so they decode in parallel. Delete a clip's importers
   before closing the clip: frames they prepare after the close cannot be
   read.

   Driving one. Every later call goes through entry(selector, record):
     asyncSelInitiateRead (0)  record: AsyncReadRecord. Queues the frame at
                               source.frameTime in the pixel format of the
                               first entry of source.formats: the clip's
                               native format, PixelFormat_Compressed or
                               PixelFormat_CompressedInfo (nothing to
                               prepare). No formats, a format of 0 or one the
                               clip cannot supply queue the native format; the
                               frame is always full size. A time before 0 or
                               at or past the clip's end names no frame: the
                               request is dropped. Answers asyncResultDone.
     asyncSelCancelRead (1)    record: AsyncReadRecord. Withdraws the first
                               queued native-format request of that frame, if
                               any; one being prepared goes on. Compressed
                               requests leave the queue only by being
                               prepared or by asyncSelFlush.
     asyncSelFlush (2)         record: the importer itself. Withdraws every
                               queued request and waits until none of this
                               importer's requests is being prepared.
     asyncSelGetFrame (3)      record: SourceFrameRecord (privateData = the
                               importer). Never decodes and never waits:
                               answers asyncResultDone with *outFrame set
                               from the host's caches, or
                               asyncResultFrameUnavailable while the frame is
                               not prepared (ask again). Formats:
                               - exactly one, PixelFormat_CompressedInfo: the
                                 compressed stream's description, built now
                                 (layout below), for any time;
                               - exactly one, PixelFormat_Compressed: the
                                 frame's coded picture (layout below);
                               - otherwise at least one of the list must be
                                 the native format (or 0) at the frame size
                                 (or 0), and the list is handed to the frame
                                 cache as it is; a count of 0 accepts any
                                 cached size; a negative count answers
                                 asyncResultFrameUnavailable.
     asyncSelDelete (4)        record: the importer itself (null: nothing).
                               Requests still queued are abandoned; a decode
                               in progress finishes first, and no frame is
                               decoded for the importer after this returns
                               (a compressed picture being read at that
                               moment may still reach the raw-frame cache).
                               Flushing first is not required.
     5, 6                      asyncResultUnsupported.
   Any other selector, and a null importer, answer asyncResultDone and do
   nothing. Calls may come from any thread; one importer may be driven from
   several threads at once, but asyncSelDelete must be its last call.

   Compressed frame (PixelFormat_Compressed): a custom buffer, 1 x 1 pixels,
   whose data (Fpix GetPixels / GetDataSize) are the frame's coded MPEG-2
   picture exactly as the file stores it (at most 1,572,864 bytes), except
   that the time code of its group-of-pictures header, when it has one, is
   the frame's. Kept in the raw-frame cache under a text key made from the
   clip's cache identity and the frame.

   Description (PixelFormat_CompressedInfo): a custom buffer, 1 x 1 pixels:
     bytes 0-7   unsigned 64-bit little-endian: n, bytes of text;
     bytes 8-    n bytes of JSON text, UTF-16 little-endian, no terminator:
     {"mPixelFormat":808734016,          the compressed format
      "mBitrate":35000000,               bits per second of the last file
      "mIFrameOnly":false,
      "mStorageFrames":[[s,d],...],      one pair per clip frame, in display
                                         order: s is the frame's place in
                                         storage (decoding) order, counted in
                                         clip frames, file after file; d (0 or
                                         negative) how many frames before it
                                         in storage order decoding must start
      "mEstimatedStreamSize":123456,     bytes: the coded pictures of the
                                         clip's frames plus 1024 per file
      "mOrigin":0}
   Feeding a decoder the compressed frames in ascending s gives the clip's
   pictures. */

/* The asynchronous importer's entry function (handed over by selector 46). */
typedef int32_t (*AsyncImporterEntryFunc)(int32_t selector, void* record);

enum AsyncImporterSelector {
  asyncSelInitiateRead = 0,
  asyncSelCancelRead = 1,
  asyncSelFlush = 2,
  asyncSelGetFrame = 3,
  asyncSelDelete = 4
};

enum AsyncImporterResult {
  asyncResultDone = 0,
  asyncResultUnsupported = 1,
  asyncResultNotSetUp = 2,             /* the importer was never set up          */
  asyncResultFrameUnavailable = 3,     /* not prepared (yet), or no such frame   */
  asyncResultDescriptionFailed = 4     /* the description buffer cannot be made  */
};

/* selCreateAsyncImporter: creation ran out of memory; nothing written. */
#define resultAsyncOutOfMemory ((int32_t)0x80000002)

/* selCreateAsyncImporter (46): param1 points to this record. */
typedef struct ImportCreateAsyncRec {
  void* instance;                /* 0:  the plug-in's per-file instance               */
  uint8_t reserved8[8];          /* 8                                                 */
  AsyncImporterEntryFunc entry;  /* 16: out, the importer's entry function            */
  void* asyncImporter;           /* 24: out, the importer, passed back in every record */
} ImportCreateAsyncRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportCreateAsyncRec, entry) == 16, "async creation entry at 16");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportCreateAsyncRec, asyncImporter) == 24, "async creation importer at 24");
IMPORTER_SDK_STATIC_ASSERT(sizeof(ImportCreateAsyncRec) == 32, "async creation record size");

/* asyncSelInitiateRead and asyncSelCancelRead: the importer and the frame.
   The source record's privateData is not read. */
typedef struct AsyncReadRecord {
  void* asyncImporter;           /* 0:  the importer                                  */
  int32_t reserved8;             /* 8                                                 */
  SourceFrameRecord source;      /* 12: the frame and its formats                     */
} AsyncReadRecord;
IMPORTER_SDK_STATIC_ASSERT(offsetof(AsyncReadRecord, source) == 12, "async read source at 12");
IMPORTER_SDK_STATIC_ASSERT(offsetof(AsyncReadRecord, source.frameTime) == 24, "async read time at 24");
IMPORTER_SDK_STATIC_ASSERT(offsetof(AsyncReadRecord, source.formats) == 32, "async read formats at 32");
IMPORTER_SDK_STATIC_ASSERT(offsetof(AsyncReadRecord, source.formatCount) == 40, "async read format count at 40");
IMPORTER_SDK_STATIC_ASSERT(sizeof(AsyncReadRecord) == 56, "async read record size");

/* The description buffer's header. */
typedef struct CompressedInfoHeader {
  uint64_t textBytes;            /* 0: bytes of UTF-16 text that follow               */
} CompressedInfoHeader;
IMPORTER_SDK_STATIC_ASSERT(sizeof(CompressedInfoHeader) == 8, "description header size");
/* -- end section: asynchronous importer -------------------------------------- */

/* -- section: timecode (selector 52), analysis details (12), creation date (55) */
/* selGetTimecode (52): param2 points to this record, param1 is unused.
   The plug-in writes the clip's start timecode twice, as the primary and the
   alternate set, with the clip's frame rate as time scale / sample size
   (30000 / 1001 for 29.97). The text is "HH:MM:SS:FF" and a NUL, with ';' in
   place of every ':' for a drop-frame timecode; for clips of 50 frames per
   second and more whose timecode counts in half steps the frame number is
   already doubled. The rest of each text field is zeroed.
   Answers:
     resultSuccess      both sets written;
     resultNoTimecode   the clip has no readable timecode (no media file, no
                        BiM file, a short read, or digits that are not
                        decimal); nothing written. */
typedef struct ImportTimecodeRec {
  void* instance;                /* 0:  the plug-in's per-file instance               */
  char timecode[18];             /* 8:  out, primary timecode text                    */
  uint32_t timeScale;            /* 26: out, frames per second = timeScale / sampleSize */
  uint32_t sampleSize;           /* 30: out                                           */
  char altTimecode[18];          /* 34: out, alternate timecode text (same values)    */
  uint32_t altTimeScale;         /* 52: out                                           */
  uint32_t altSampleSize;        /* 56: out                                           */
} ImportTimecodeRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportTimecodeRec, timecode) == 8, "timecode text at 8");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportTimecodeRec, timeScale) == 26, "timecode time scale at 26");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportTimecodeRec, sampleSize) == 30, "timecode sample size at 30");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportTimecodeRec, altTimecode) == 34, "alternate text at 34");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportTimecodeRec, altTimeScale) == 52, "alternate time scale at 52");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportTimecodeRec, altSampleSize) == 56, "alternate sample size at 56");
IMPORTER_SDK_STATIC_ASSERT(sizeof(ImportTimecodeRec) == 60, "timecode record size");

/* A text handed to the host in a buffer the host owns (selectors 12, 55).
   The host sets buffer and bufferSize (in bytes, room for the NUL included);
   the plug-in writes UTF-8 text and a NUL, and sets textSize to the bytes it
   wrote (NUL excluded) and fullSize to the bytes the whole text needs (NUL
   excluded). A text longer than the buffer is cut before the last UTF-8
   character that fits whole, still NUL-terminated, and the answer is
   resultTextTruncated; a host may call again with fullSize + 1 bytes. A null
   buffer or a bufferSize of 0 asks for fullSize only (nothing is written to
   the buffer; the answer is resultTextTruncated unless the text is empty). */
typedef struct ImportTextRec {
  char* buffer;                  /* 0:  in, the host's buffer                         */
  uint32_t bufferSize;           /* 8:  in, its size in bytes                         */
  uint32_t textSize;             /* 12: out, bytes written before the NUL             */
  uint32_t fullSize;             /* 16: out, bytes of the whole text                  */
} ImportTextRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportTextRec, bufferSize) == 8, "text buffer size at 8");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportTextRec, textSize) == 12, "text size at 12");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportTextRec, fullSize) == 16, "text full size at 16");
IMPORTER_SDK_STATIC_ASSERT(sizeof(ImportTextRec) == 20, "text record size");

/* selGetAnalysisDetails (12): param2 points to this record, param1 is unused.
   The text is a caption line and then one line for each of the clip's
   metadata elements Title, Creator, Description, Device, lib:Alias, usAscii,
   VideoFormat and AudioFormat that the clip's non-real-time XML holds,
   indented with four blanks; lines end with a line feed. */
typedef struct ImportAnalysisDetailsRec {
  void* instance;                /* 0:  the plug-in's per-file instance               */
  ImportTextRec text;            /* 8                                                 */
} ImportAnalysisDetailsRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportAnalysisDetailsRec, text) == 8, "analysis text at 8");

/* selGetCreationDate (55): param1 points to an ImportTextRec, param2 is the
   instance itself. The text is the value of the clip's CreationDate element
   as the non-real-time XML holds it (for instance 2026-12-31T04:59:48+00:00). */

/* Answers of selectors 12, 52 and 55. Nothing is written but where stated. */
#define resultNoTimecode ((int32_t)12)      /* 52: no readable timecode               */
#define resultTextTruncated ((int32_t)13)   /* 12, 55: text cut to the buffer; textSize
                                               and fullSize are set                   */
#define resultNoMetadata ((int32_t)15)      /* 12, 55: the clip's non-real-time XML is
                                               missing, unreadable or not metadata, or
                                               (55) holds no creation date            */
#define resultBadRecord ((int32_t)16)       /* no record given (also 37, 47, 51)      */
/* -- end section: timecode, analysis details, creation date ------------------ */

/* -- section: copy or trim (selector 51) ------------------------------------- */
/* selCopyOrTrimClip (51): param1 points to this record (instance first).
   A copy writes the open clip as a card of its own under destination:
   destination/BPAV/CLPR/<clip>/ with every file of each media file's clip
   folder (essence, non-real-time XML, picture index, BiM, ...), the folder of
   every take whose clips are all copied (destination/BPAV/TAKR/<take>/), and
   destination/BPAV/MEDIAPRO.XML listing what was copied. Copying a take
   copies all its clips, from every card it spans, into the one card. When
   the destination card already has an index, the copied materials are added
   to it (a material already listed there is not listed twice). Existing
   files are never overwritten: a clip copied twice into one card fails.
   A copy that fails or is cancelled removes the files it wrote.
   A trim copies the same way, but only the media files that hold any of
   clip frames [trimInFrame, trimOutFrame): whole files, never cut, so the
   range is widened to the files' bounds. A take is carried over only when
   all its clips are; otherwise its clips are copied as clips of their own.
   A failed copy makes one error report (error suite: why, and the file).
   Answers:
     resultSuccess        done; filesWritten tells how many files were written
                          (the index included);
     resultUnsupported    operation is neither copy nor trim;
     resultBadRecord      no destination (null or empty), or a trim range
                          that holds no frame of the clip;
     resultNothingToCopy  the instance has no open clip;
     resultCopyFailed     a source could not be read, a destination file
                          exists already or could not be written, or a card
                          index could not be read or written;
     resultCopyCancelled  the progress function asked to stop. */
enum ImportCopyOperation {
  copyOperationCopy = 0,
  copyOperationTrim = 1
};

/* Called during a copy with the bytes written so far and the total; answer
   0 to go on, anything else to stop the copy. */
typedef int32_t (*ImportCopyProgressFunc)(void* context, uint64_t done, uint64_t total);

typedef struct ImportCopyOrTrimRec {
  void* instance;                /* 0:  the plug-in's per-file instance                */
  int32_t operation;             /* 8:  ImportCopyOperation                            */
  const char16_t* destination;   /* 12: folder that receives the card, NUL-terminated
                                        UTF-16; created when missing                  */
  int64_t trimInFrame;           /* 20: first clip frame kept (trimming)               */
  int64_t trimOutFrame;          /* 28: frame after the last one kept (trimming)       */
  ImportCopyProgressFunc progress; /* 36: may be null                                  */
  void* progressContext;         /* 44: handed to progress                             */
  int32_t filesWritten;          /* 52: out                                            */
} ImportCopyOrTrimRec;
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportCopyOrTrimRec, destination) == 12, "copy destination at 12");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportCopyOrTrimRec, progress) == 36, "copy progress at 36");
IMPORTER_SDK_STATIC_ASSERT(offsetof(ImportCopyOrTrimRec, filesWritten) == 52, "copy files written at 52");

#define resultNothingToCopy ((int32_t)20)  /* 51: the instance has no open clip        */
#define resultCopyFailed ((int32_t)21)     /* 51: reading or writing failed            */
#define resultCopyCancelled ((int32_t)22)  /* 51: the progress function stopped it     */
/* -- end section: copy or trim ----------------------------------------------- */

#pragma pack(pop)

/* The entry point every importer exports. */
typedef int32_t (*ImportEntryFunc)(int32_t selector, ImportStdParms* stdParms,
                                   ImportParam param1, ImportParam param2);

#ifdef __cplusplus
}
#endif

/* clang-format on */

#endif /* IMPORTER_SDK_H */

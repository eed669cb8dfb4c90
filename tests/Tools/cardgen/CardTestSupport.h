// Helpers for the card generator tests: private temporary folders, an
// independent reader of the picture index, libavformat/libavcodec access to
// the MP4 files, and Xerces-C parsing.
#pragma once

#include <cardgen/CardGenerator.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

namespace cardtest {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const fs::path& Path() const { return mPath; }
    std::string Sub(const std::string& name) const { return (mPath / name).string(); }

private:
    fs::path mPath;
};

std::vector<uint8_t> ReadBytes(const fs::path& path);
std::string ReadText(const fs::path& path);
uint64_t ReadBE(const uint8_t* p, int bytes);

struct PpnHeader {
    int audioAdjust = 0, rateCode = 0, sampleSizeCode = 0, layoutCode = 0;
    uint32_t timecodeStart = 0;
};
struct PpnEntry {
    int type = 0;
    uint32_t size = 0;
    uint64_t offset = 0;
    uint32_t audioSize = 0;
    int32_t audioPosition = 0;
};
struct Ppn {
    PpnHeader header;
    std::vector<PpnEntry> entries;
};
Ppn ParsePpn(const std::vector<uint8_t>& bytes);

// Audio of one track located through the picture index, read the way the
// importer reads it: chunk by chunk, the track's share of each chunk.
std::vector<uint8_t> AudioThroughIndex(const Ppn& ppn, const std::vector<uint8_t>& mp4, int track, int64_t startSample,
                                       int64_t count, int sampleSize);

struct Packet {
    int stream = 0;
    int64_t pos = 0, pts = 0;
    std::vector<uint8_t> data;
};
struct StreamInfo {
    int codecId = 0;  // AVCodecID
    int width = 0, height = 0, channels = 0, sampleRate = 0;
};
struct Demuxed {
    bool opened = false;
    std::vector<StreamInfo> streams;
    std::vector<Packet> packets;  // file order as libavformat reads them
};
Demuxed Demux(const fs::path& mp4);

// 'I', 'P', 'B' from the picture header, or 0.
char PictureCodingType(const std::vector<uint8_t>& picture);
char PictureCodingType(const uint8_t* data, size_t size);

// Decodes the video stream with libavcodec and reads the drawn number of
// every output picture (display order); a picture without a readable number
// gives INT32_MIN. decodeErrors counts packets the decoder refused.
std::vector<int> DecodeFrameNumbers(const fs::path& mp4, int* decodeErrors = nullptr);
// The same for video packets given in decoding order, on a fresh decoder.
std::vector<int> DecodeFrameNumbers(const std::vector<const Packet*>& video);

// Xerces-C document, parsed without namespaces like the importer does.
class XmlDoc
{
public:
    explicit XmlDoc(const fs::path& path);
    ~XmlDoc();
    bool Ok() const { return mRoot != nullptr; }
    xercesc::DOMElement* Root() const { return mRoot; }

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    xercesc::DOMElement* mRoot = nullptr;
};

std::string Name(const xercesc::DOMElement* e);
std::string Attr(const xercesc::DOMElement* e, const char* name);
std::string Text(const xercesc::DOMElement* e);
std::vector<xercesc::DOMElement*> Children(const xercesc::DOMElement* e, const char* name);
xercesc::DOMElement* Child(const xercesc::DOMElement* e, const char* name);

// Contents of the movie-level meta box (after its full-box header), or empty.
std::vector<uint8_t> MovieMetaContents(const std::vector<uint8_t>& mp4);

cardgen::CardOptions Options(const std::string& out, const std::string& format = "1080i59.94",
                             const std::string& audio = "stereo16", int frames = 17);

// The program's command line (the words after its name) through
// cardgen::ParseArguments: whether it was accepted, with the options, the
// error and whether --help was asked for as it leaves them.
bool ParseCommandLine(const std::vector<std::string>& words, cardgen::CardOptions& options, std::string& error,
                      bool* help = nullptr);

}  // namespace cardtest

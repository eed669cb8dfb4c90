// The XML documents of a card: the card index, per-clip metadata, and the
// SMIL playlists of clips and takes.
#pragma once

#include "Formats.h"

#include <string>
#include <vector>

namespace cardgen {

struct ClipXmlInfo {
    std::string name;  // C0001
    std::string umid;
    int frames = 0;  // clip duration
    int frameOffset = 0;
    std::string startTimecode;  // timecode text of the clip's first frame (timecode frames)
    std::string timecodeValue;  // same as BCD digits "FFSSMMHH" for the change table
    std::string endValue;       // timecode of the clip's last frame, "FFSSMMHH"
    int tcFps = 30;
    bool halfStep = false;
    bool dropFrame = false;
    std::string creationDate;  // ISO 8601
};

struct TakeXmlInfo {
    std::string name;  // T0001
    std::string umid;
    int frames = 0;
    std::vector<std::string> refUmids;  // clips, in order
    std::vector<int> refFrames;
    std::string continuationUmid;  // empty on the last card
    std::vector<std::string> componentUmids;
};

std::string MediaProfileXml(const std::string& cardName, const VideoFormat& format, const AudioLayout& audio,
                            const std::vector<ClipXmlInfo>& clips, const std::vector<TakeXmlInfo>& takes,
                            const std::string& creationDate);
std::string ClipMetadataXml(const ClipXmlInfo& clip, const VideoFormat& format, const AudioLayout& audio,
                            int bitrateMbps);
std::string TakeMetadataXml(const TakeXmlInfo& take, const VideoFormat& format, const AudioLayout& audio,
                            const std::string& creationDate);
std::string ClipPlaylistXml(const ClipXmlInfo& clip, const VideoFormat& format);
std::string TakePlaylistXml(const TakeXmlInfo& take, const VideoFormat& format);

}  // namespace cardgen

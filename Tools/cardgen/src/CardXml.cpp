#include "CardXml.h"

#include <cstdio>
#include <sstream>

namespace cardgen {

namespace {

const char* kNamespaceBase = "urn:schemas-qelvex-cardgen:";

std::string AudioCodecText(const AudioLayout& a)
{
    return a.tracks == 0 ? "NONE" : a.bytesPerSample == 3 ? "LPCM24" : "LPCM16";
}

int ChannelCount(const AudioLayout& a)
{
    return a.tracks * a.channelsPerTrack;
}

// SMIL clock value of a frame count at the format's timecode base.
std::string SmpteClock(int frames, const VideoFormat& f)
{
    const int base = f.tcFps;
    std::ostringstream s;
    char buf[32];
    const int fr = frames % base, secs = frames / base;
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%02d", secs / 3600 % 24, secs / 60 % 60, secs % 60, fr);
    s << "smpte-" << base << "=" << buf;
    return s.str();
}

// A playlist document around its ref lines.
std::string Playlist(const std::string& refs)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<smil xmlns=\"" << kNamespaceBase << "edl:ver.1.00\">\n"
      << "\t<head/>\n"
      << "\t<body>\n"
      << "\t\t<par>\n"
      << refs << "\t\t</par>\n"
      << "\t</body>\n"
      << "</smil>\n";
    return x.str();
}

}  // namespace

std::string MediaProfileXml(const std::string& cardName, const VideoFormat& f, const AudioLayout& a,
                            const std::vector<ClipXmlInfo>& clips, const std::vector<TakeXmlInfo>& takes,
                            const std::string& creationDate)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<MediaProfile xmlns=\"" << kNamespaceBase << "mediaProfile:ver.1.00\" createdAt=\"" << creationDate
      << "\" version=\"1.00\" name=\"" << cardName << "\">\n"
      << "\t<Properties>\n"
      << "\t\t<System systemId=\"QLVXCG0001\" systemKind=\"qelvex-cardgen\" masterVersion=\"1.00\"/>\n"
      << "\t\t<Attached mediaId=\"" << cardName << "\" mediaKind=\"MemoryCard\" mediaName=\"" << cardName << "\"/>\n"
      << "\t</Properties>\n"
      << "\t<Contents>\n";
    for (const auto& c : clips) {
        const std::string dir = "./CLPR/" + c.name + "/" + c.name;
        x << "\t\t<Material uri=\"" << dir << ".SMI\" type=\"MP4\" videoType=\"" << f.codec << "\" audioType=\""
          << AudioCodecText(a) << "\" fps=\"" << f.formatFps << "\" dur=\"" << c.frames << "\" ch=\"" << ChannelCount(a)
          << "\" aspectRatio=\"16:9\" offset=\"" << c.frameOffset << "\" umid=\"" << c.umid << "\">\n"
          << "\t\t\t<Component uri=\"" << dir << ".MP4\" type=\"MP4\" dur=\"" << c.frames << "\" fps=\"" << f.formatFps
          << "\" ch=\"" << ChannelCount(a) << "\"/>\n"
          << "\t\t\t<RelevantInfo uri=\"" << dir << "M01.XML\" type=\"XML\"/>\n"
          << "\t\t\t<RelevantInfo uri=\"" << dir << "R01.BIM\" type=\"BiM\" offset=\"" << c.frameOffset << "\"/>\n"
          << "\t\t\t<RelevantInfo uri=\"" << dir << "I01.PPN\" type=\"PPN\"/>\n"
          << "\t\t</Material>\n";
    }
    for (const auto& t : takes) {
        const std::string dir = "./TAKR/" + t.name + "/" + t.name;
        x << "\t\t<Material uri=\"" << dir << ".SMI\" type=\"EDL\" fps=\"" << f.formatFps << "\" dur=\"" << t.frames
          << "\" ch=\"" << ChannelCount(a) << "\" umid=\"" << t.umid << "\">\n"
          << "\t\t\t<RelevantInfo uri=\"" << dir << "M01.XML\" type=\"XML\"/>\n";
        for (const auto& u : t.componentUmids)
            x << "\t\t\t<Component type=\"clip\" umid=\"" << u << "\"/>\n";
        x << "\t\t</Material>\n";
    }
    x << "\t</Contents>\n</MediaProfile>\n";
    return x.str();
}

std::string ClipMetadataXml(const ClipXmlInfo& c, const VideoFormat& f, const AudioLayout& a, int bitrateMbps)
{
    std::ostringstream x;
    const int tcFps = c.halfStep ? f.tcFps / 2 : f.tcFps;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<NonRealTimeMeta xmlns=\"" << kNamespaceBase << "nonRealTimeMeta:ver.1.00\" xmlns:lib=\"" << kNamespaceBase
      << "lib:ver.1.00\" lastUpdate=\"" << c.creationDate << "\">\n"
      << "\t<TargetMaterial umidRef=\"" << c.umid << "\"/>\n"
      << "\t<Duration value=\"" << c.frames
      << "\"/>\n"
      // The change table's opening tag stays on one line, with halfStep last.
      << "\t<LtcChangeTable tcFps=\"" << tcFps << "\" halfStep=\"" << (c.halfStep ? "true" : "false") << "\">\n"
      << "\t\t<LtcChange frameCount=\"0\" value=\"" << c.timecodeValue << "\" status=\"increment\"/>\n"
      << "\t\t<LtcChange frameCount=\"" << (c.frames > 0 ? c.frames - 1 : 0) << "\" value=\"" << c.endValue
      << "\" status=\"end\"/>\n"
      << "\t</LtcChangeTable>\n"
      << "\t<CreationDate value=\"" << c.creationDate << "\"/>\n"
      << "\t<VideoFormat>\n"
      << "\t\t<VideoRecPort port=\"DIRECT\"/>\n"
      << "\t\t<VideoFrame videoCodec=\"" << f.codec << "\" captureFps=\"" << f.formatFps << "\" formatFps=\""
      << f.formatFps << "\" bitrate=\"" << bitrateMbps << "\"/>\n"
      << "\t\t<VideoLayout pixel=\"" << f.width << "\" numOfVerticalLine=\"" << f.height
      << "\" aspectRatio=\"16:9\"/>\n"
      << "\t</VideoFormat>\n"
      << "\t<AudioFormat numOfChannel=\"" << ChannelCount(a) << "\">\n";
    for (int ch = 0; ch < ChannelCount(a); ++ch)
        x << "\t\t<AudioRecPort port=\"DIRECT\" audioCodec=\"" << AudioCodecText(a) << "\" trackDst=\"CH" << (ch + 1)
          << "\"/>\n";
    x << "\t</AudioFormat>\n"
      << "\t<Device manufacturer=\"Qelvex\" modelName=\"qelvex-cardgen\" serialNo=\"0000001\"/>\n"
      << "\t<RecordingMode type=\"normal\"/>\n"
      << "\t<Title>\n"
      << "\t\t<usAscii>SAMPLE CLIP " << c.name << "</usAscii>\n"
      << "\t\t<lib:Alias>Sample clip " << c.name << "</lib:Alias>\n"
      << "\t</Title>\n"
      << "\t<Creator>qelvex-cardgen</Creator>\n"
      << "\t<Description>Generated test clip " << c.name << ", " << f.name << ", " << a.name << "</Description>\n"
      << "</NonRealTimeMeta>\n";
    return x.str();
}

std::string TakeMetadataXml(const TakeXmlInfo& t, const VideoFormat& f, const AudioLayout& a,
                            const std::string& creationDate)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<NonRealTimeMeta xmlns=\"" << kNamespaceBase << "nonRealTimeMeta:ver.1.00\" lastUpdate=\"" << creationDate
      << "\">\n"
      << "\t<TargetMaterial umidRef=\"" << t.umid << "\"/>\n"
      << "\t<Duration value=\"" << t.frames << "\"/>\n"
      << "\t<CreationDate value=\"" << creationDate << "\"/>\n"
      << "\t<VideoFormat>\n"
      << "\t\t<VideoFrame videoCodec=\"" << f.codec << "\" formatFps=\"" << f.formatFps << "\"/>\n"
      << "\t\t<VideoLayout pixel=\"" << f.width << "\" numOfVerticalLine=\"" << f.height
      << "\" aspectRatio=\"16:9\"/>\n"
      << "\t</VideoFormat>\n"
      << "\t<AudioFormat numOfChannel=\"" << ChannelCount(a) << "\"/>\n"
      << "</NonRealTimeMeta>\n";
    return x.str();
}

std::string ClipPlaylistXml(const ClipXmlInfo& c, const VideoFormat& f)
{
    std::ostringstream x;
    x << "\t\t\t<ref src=\"./" << c.name << ".MP4\" type=\"video/mp4\" clipBegin=\"" << SmpteClock(0, f)
      << "\" clipEnd=\"" << SmpteClock(c.frames, f) << "\"/>\n";
    return Playlist(x.str());
}

std::string TakePlaylistXml(const TakeXmlInfo& t, const VideoFormat& f)
{
    std::ostringstream x;
    for (size_t i = 0; i < t.refUmids.size(); ++i)
        x << "\t\t\t<ref src=\"urn:smpte:umid:" << t.refUmids[i] << "\" type=\"clip\" clipBegin=\"" << SmpteClock(0, f)
          << "\" clipEnd=\"" << SmpteClock(t.refFrames[i], f) << "\"/>\n";
    // The recording goes on in a take on the next card: its ref has no end.
    if (!t.continuationUmid.empty())
        x << "\t\t\t<ref src=\"urn:smpte:umid:" << t.continuationUmid << "\" type=\"take\" clipBegin=\""
          << SmpteClock(0, f) << "\"/>\n";
    return Playlist(x.str());
}

}  // namespace cardgen

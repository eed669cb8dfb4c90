#include <cardgen/CardGenerator.h>

#include <cstdio>
#include <sstream>

namespace cardgen {

namespace {

std::string Quote(const std::string& s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            r += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            r += buf;
            continue;
        }
        r += c;
    }
    return r + "\"";
}

template <typename T, typename F>
void List(std::ostringstream& j, const std::vector<T>& v, F each)
{
    j << "[";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i)
            j << ", ";
        each(v[i]);
    }
    j << "]";
}

}  // namespace

std::string ManifestToJson(const Manifest& m)
{
    std::ostringstream j;
    j << "{\n"
      << "  \"format\": " << Quote(m.format) << ",\n"
      << "  \"width\": " << m.width << ",\n"
      << "  \"height\": " << m.height << ",\n"
      << "  \"frameRate\": [" << m.frameRateNum << ", " << m.frameRateDen << "],\n"
      << "  \"interlaced\": " << (m.interlaced ? "true" : "false") << ",\n"
      << "  \"codec\": " << Quote(m.codec) << ",\n"
      << "  \"chromaFormat\": " << Quote(m.chromaFormat) << ",\n"
      << "  \"cards\": ";
    List(j, m.cards, [&](const CardInfo& c) { j << "{\"folder\": " << Quote(c.name) << "}"; });
    j << ",\n  \"clips\": [";
    for (size_t i = 0; i < m.clips.size(); ++i) {
        const ClipInfo& c = m.clips[i];
        j << (i ? ",\n" : "\n") << "    {\"name\": " << Quote(c.name) << ", \"card\": " << Quote(c.card)
          << ", \"mp4\": " << Quote(c.mp4) << ", \"ppn\": " << Quote(c.ppn) << ", \"xml\": " << Quote(c.xml)
          << ", \"bim\": " << Quote(c.bim) << ",\n     \"umid\": " << Quote(c.umid) << ", \"frames\": " << c.frames
          << ", \"fileFrames\": " << c.fileFrames << ", \"frameOffset\": " << c.frameOffset
          << ", \"firstFrameNumber\": " << c.firstFrameNumber << ",\n     \"pictureTypes\": \""
          << std::string(c.pictureTypes.begin(), c.pictureTypes.end()) << "\", \"ppnTypes\": ";
        List(j, c.ppnTypes, [&](int t) { j << t; });
        j << ",\n     \"startTimecode\": " << Quote(c.startTimecode) << ", \"audioLayout\": " << Quote(c.audioLayout)
          << ", \"audioSamples\": " << c.audioSamples << ", \"listed\": " << (c.listed ? "true" : "false") << "}";
    }
    j << "\n  ],\n  \"takes\": [";
    for (size_t i = 0; i < m.takes.size(); ++i) {
        const TakeInfo& t = m.takes[i];
        j << (i ? ",\n" : "\n") << "    {\"name\": " << Quote(t.name) << ", \"card\": " << Quote(t.card)
          << ", \"smi\": " << Quote(t.smi) << ", \"umid\": " << Quote(t.umid) << ",\n     \"mp4s\": ";
        List(j, t.mp4s, [&](const std::string& s) { j << Quote(s); });
        j << ", \"totalFrames\": " << t.totalFrames << "}";
    }
    j << "\n  ]\n}\n";
    return j.str();
}

}  // namespace cardgen

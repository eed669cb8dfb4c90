#include <cstdio>

#include "Arguments.h"
#include "ClipExport.h"
#include "CommandError.h"
#include "Commands.h"
#include "Session.h"

namespace QelvexCli {

std::string AudioUsage() {
  return "usage: qelvex audio CLIP.MP4 --out FILE.wav\n"
         "\n"
         "Writes the sound of a clip or take as a WAV file with every channel the\n"
         "importer delivers, at the clip's own bit depth (16 or 24 bits): the\n"
         "samples are the ones stored on the card. The start timecode goes into\n"
         "its broadcast-wave time reference (bext chunk).\n"
         "\n"
         "  --out FILE   the WAV file to write (required)\n";
}

int RunAudio(const Words& words) {
  const Arguments args(words, {}, {"out"});
  if (args.Positional().size() != 1) throw UsageError("audio takes one clip file");
  const auto out = args.Value("out");
  if (!out || out->empty()) throw UsageError("audio needs --out FILE.wav");
  const std::string& file = args.Positional()[0];
  Session session;
  auto clip = session.OpenClip(file);
  WriteWavFile(*clip, file, *out);
  const ImportFileInfoRec& info = clip->Info();
  std::printf("wrote %s (%lld sample frames, %d channel%s, %d Hz, %d bits)\n", out->c_str(),
              static_cast<long long>(info.audioSampleFrames), info.audioChannels, info.audioChannels == 1 ? "" : "s",
              info.audioSampleRate, info.audioBitsPerSample);
  return kExitSuccess;
}

}  // namespace QelvexCli

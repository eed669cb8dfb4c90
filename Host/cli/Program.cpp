#include <cstdio>
#include <exception>

#include "CommandError.h"
#include "Commands.h"

namespace QelvexCli {

std::string MainUsage() {
  return "usage: qelvex COMMAND [options]\n"
         "\n"
         "Inspects and exports clips and takes of XDCAM EX camera cards through the\n"
         "importer plug-in, as an editing application opens them.\n"
         "\n"
         "commands:\n"
         "  info CLIP.MP4 [--json]          what the importer reports about the clip\n"
         "  frames CLIP.MP4 --out DIR ...   decoded frames as PNG or Y4M\n"
         "  audio CLIP.MP4 --out FILE.wav   the sound as WAV\n"
         "  export CLIP.MP4 --out DIR       video.y4m, audio.wav and info.json\n"
         "  demo [DIR]                      make a sample card and export it\n"
         "\n"
         "`qelvex COMMAND --help` describes a command. Exit status: 0 done, 1 usage\n"
         "error, 2 the file was not opened or reading or writing failed.\n";
}

int RunProgram(const Words& words) {
  try {
    if (words.empty()) {
      std::fputs(MainUsage().c_str(), stderr);
      return kExitUsage;
    }
    const std::string& command = words[0];
    const Words rest(words.begin() + 1, words.end());
    if (command == "--help" || command == "-h" || command == "help") {
      std::fputs(MainUsage().c_str(), stdout);
      return kExitSuccess;
    }
    if (command == "info") return RunInfo(rest);
    if (command == "frames") return RunFrames(rest);
    if (command == "audio") return RunAudio(rest);
    if (command == "export") return RunExport(rest);
    if (command == "demo") return RunDemo(rest);
    throw UsageError("unknown command " + command + "\n" + MainUsage());
  } catch (const CommandError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "qelvex: %s\n", e.what());
    return e.Status();
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "qelvex: %s\n", e.what());
    return kExitFailure;
  } catch (...) {
    std::fflush(stdout);
    std::fprintf(stderr, "qelvex: the importer failed unexpectedly\n");
    return kExitFailure;
  }
}

}  // namespace QelvexCli

#include <cstdio>
#include <exception>

#include "CommandError.h"
#include "Commands.h"

namespace QelvexCli {

std::string MainUsage() {
  return "usage: qelvex COMMAND [options]\n"
         "\n"
         "Inspects, exports and copies clips and takes of XDCAM EX camera cards through the\n"
         "importer plug-in, as an editing application opens them.\n"
         "\n"
         "commands:\n"
         "  list CARD [--json]              every take and clip on a card\n"
         "  info CLIP.MP4 [--json]          what the importer reports about the clip\n"
         "  frames CLIP.MP4 --out DIR ...   decoded frames as PNG or Y4M\n"
         "  audio CLIP.MP4 --out FILE.wav   the sound as WAV\n"
         "  export CLIP.MP4 --out DIR       video.y4m, audio.wav and info.json\n"
         "  export --all CARD --out DIR     the same for every take and clip of a card\n"
         "  copy CLIP.MP4 DEST [--range A:B]  the clip or take as a card in DEST, checked\n"
         "  copy --all CARD DEST            every take and clip of a card, each checked\n"
         "  rewrap CLIP.MP4 OUT.mov         the take as one MOV, MXF, MKV or MP4, not re-encoded\n"
         "  rewrap --all CARD OUTDIR        the same for every take and clip of a card\n"
         "  describe CLIP.MP4 [--json]      the compressed stream's description\n"
         "  demo [DIR]                      make a sample card and export it\n"
         "\n"
         "`qelvex --version` names the release.\n"
         "`qelvex COMMAND --help` describes a command. Exit status: 0 done, 1 usage\n"
         "error, 2 the file was not opened or reading or writing failed.\n";
}

namespace {

struct Command {
  const char* name;
  int (*run)(const Words&);
  std::string (*usage)();
};

constexpr Command kCommands[] = {
    {"list", RunList, ListUsage},       {"info", RunInfo, InfoUsage},
    {"frames", RunFrames, FramesUsage}, {"audio", RunAudio, AudioUsage},
    {"export", RunExport, ExportUsage}, {"copy", RunCopy, CopyUsage},
    {"rewrap", RunRewrap, RewrapUsage}, {"describe", RunDescribe, DescribeUsage},
    {"demo", RunDemo, DemoUsage},
};

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

// --help anywhere before "--" asks for the command's usage, whatever else
// the line holds.
bool AsksForHelp(const Words& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

}  // namespace

std::string VersionText() { return std::string("qelvex ") + QELVEX_CLI_VERSION + "\n"; }

int RunProgram(const Words& words) {
  const Command* command = nullptr;
  try {
    if (words.empty()) {
      std::fputs(MainUsage().c_str(), stderr);
      return kExitUsage;
    }
    const std::string& name = words[0];
    const Words rest(words.begin() + 1, words.end());
    if (name == "--version") {
      if (!rest.empty()) throw UsageError("--version takes no arguments");
      std::fputs(VersionText().c_str(), stdout);
      return kExitSuccess;
    }
    if (name == "--help" || name == "-h" || name == "help") {
      const Command* topic = rest.empty() ? nullptr : FindCommand(rest[0]);
      if (!rest.empty() && !topic) throw UsageError("unknown command " + rest[0]);
      std::fputs(topic ? topic->usage().c_str() : MainUsage().c_str(), stdout);
      return kExitSuccess;
    }
    command = FindCommand(name);
    if (!command) throw UsageError("unknown command " + name);
    if (AsksForHelp(rest)) {
      std::fputs(command->usage().c_str(), stdout);
      return kExitSuccess;
    }
    return command->run(rest);
  } catch (const UsageError& e) {
    std::fflush(stdout);
    if (command)
      std::fprintf(stderr, "qelvex: %s (see qelvex %s --help)\n", e.what(), command->name);
    else
      std::fprintf(stderr, "qelvex: %s (see qelvex --help)\n", e.what());
    return e.Status();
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

// The commands of the qelvex program. Each takes the words after its name,
// answers an exit status, and throws CommandError for usage errors and
// failures (the caller prints the message).
#pragma once

#include <string>
#include <vector>

namespace QelvexCli {

using Words = std::vector<std::string>;

int RunInfo(const Words& words);
int RunList(const Words& words);
int RunFrames(const Words& words);
int RunAudio(const Words& words);
int RunExport(const Words& words);
int RunCopy(const Words& words);
int RunDemo(const Words& words);

// The program's usage text and each command's.
std::string MainUsage();
std::string InfoUsage();
std::string ListUsage();
std::string FramesUsage();
std::string AudioUsage();
std::string ExportUsage();
std::string CopyUsage();
std::string DemoUsage();
// "qelvex 0.1.0\n".
std::string VersionText();

// Dispatches argv[1..] to a command: the whole program but for main().
int RunProgram(const Words& words);

}  // namespace QelvexCli

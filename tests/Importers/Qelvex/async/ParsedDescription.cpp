#include "ParsedDescription.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace asynctest {

ParsedDescription ParseDescription(const std::string& utf16Bytes) {
  ParsedDescription parsed;
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "qelvex-description-XXXXXX").string();
  char* path = pattern.data();
  const int fd = ::mkstemp(path);
  if (fd < 0) {
    parsed.error = "no temporary file";
    return parsed;
  }
  ::close(fd);
  std::ofstream(path, std::ios::binary) << utf16Bytes;
  const fs::path script =
      fs::path(QELVEX_SOURCE_DIR) / "tests" / "Importers" / "Qelvex" / "async" / "DescriptionFields.py";
  const std::string command = "python3 '" + script.string() + "' '" + std::string(path) + "'";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  std::remove(path);

  std::istringstream lines(output);
  std::string line;
  if (!std::getline(lines, line) || line.rfind("members ", 0) != 0) {
    parsed.error = line.empty() ? "no output from the parser" : line;
    return parsed;
  }
  std::istringstream names(line.substr(8));
  for (std::string name; std::getline(names, name, ',');) parsed.members.push_back(name);
  while (std::getline(lines, line)) {
    if (line.rfind("ERROR", 0) == 0) {
      parsed.error = line;
      return parsed;
    }
    if (line.rfind("pairs ", 0) == 0) continue;
    if (line[0] == 'm') {
      const size_t space = line.find(' ');
      parsed.scalars[line.substr(0, space)] = line.substr(space + 1);
      continue;
    }
    std::istringstream pair(line);
    int64_t first = 0, second = 0;
    pair >> first >> second;
    parsed.storageFrames.emplace_back(first, second);
  }
  return parsed;
}

}  // namespace asynctest

// Fixtures shared by the metadata tests: a scratch folder and files written
// into it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tessel/String.h"

namespace metadatatest {

namespace fs = std::filesystem;

class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    mPath = fs::temp_directory_path() /
            ("qelvex-metadata-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(mPath);
    fs::create_directories(mPath);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(mPath, ec);
  }
  const fs::path& Path() const { return mPath; }

  fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    fs::path p = mPath / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
  fs::path Write(const std::string& name, const std::string& text) const {
    return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }

 private:
  fs::path mPath;
};

// "C3.MP4" and the like, built by appending (GCC 12 warns falsely on
// operator+ chains of short strings).
inline std::string Numbered(const char* prefix, int n, const char* suffix) {
  std::string s(prefix);
  s.append(std::to_string(n));
  s.append(suffix);
  return s;
}

inline tessel::UTF16String U16(const fs::path& p) { return tessel::utility::UTF8to16(p.string()); }

}  // namespace metadatatest

// A fresh folder per test under the system's temporary folder.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tessel/String.h"

class GantriTestDir : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    mDir = std::filesystem::temp_directory_path() /
           ("qelvex-test-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    std::filesystem::remove_all(mDir);
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }

  std::u16string Path(const std::string& relative) const {
    return tessel::utility::UTF8to16((mDir / relative).string());
  }
  std::u16string Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories((mDir / relative).parent_path());
    std::ofstream(mDir / relative, std::ios::binary) << bytes;
    return Path(relative);
  }
  std::string ReadBack(const std::string& relative) const {
    std::ifstream in(mDir / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path mDir;
};

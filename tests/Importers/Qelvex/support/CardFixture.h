// Cards made by the card generator in a temporary folder, once per test
// program and set of options, and removed when the program ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <string>

#include "cardgen/CardGenerator.h"
#include "tessel/String.h"

namespace qelvex_test {

class CardFixture {
 public:
  static std::filesystem::path Root() {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("qelvex-cards-" + std::to_string(::getpid()));
    return root;
  }

  // The card tree for options (outDir is set here), made on first use.
  static const cardgen::Manifest& Make(const std::string& name, cardgen::CardOptions options) {
    static std::map<std::string, cardgen::Manifest> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    options.outDir = (Root() / name).string();
    return made.emplace(name, cardgen::MakeCards(options)).first->second;
  }

  static std::filesystem::path Path(const std::string& name, const std::string& relative) {
    return Root() / name / relative;
  }
  static tessel::UTF16String Path16(const std::string& name, const std::string& relative) {
    return tessel::utility::UTF8to16(Path(name, relative).string());
  }

  static void RemoveAll() {
    std::error_code ignored;
    std::filesystem::remove_all(Root(), ignored);
  }
};

// Removes the cards when the program ends.
class CardCleanup : public ::testing::Environment {
 public:
  void TearDown() override { CardFixture::RemoveAll(); }
};

}  // namespace qelvex_test

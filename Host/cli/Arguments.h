// Command-line words of one command: its options (--name, --name VALUE or
// --name=VALUE) and its positional arguments, checked against what the
// command accepts. The program answers --help and -h before a command runs;
// here --help is only known, so that --help=VALUE is reported as a misuse of
// it, and words after "--" are positional whatever they look like.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace QelvexCli {

class Arguments {
 public:
  // flags: options without a value; valued: options that take one. Throws
  // UsageError for an unknown option or a missing value.
  Arguments(const std::vector<std::string>& words, const std::set<std::string>& flags,
            const std::set<std::string>& valued);

  bool Has(const std::string& name) const { return mFlags.count(name) || mValues.count(name); }
  std::optional<std::string> Value(const std::string& name) const;
  const std::vector<std::string>& Positional() const { return mPositional; }

 private:
  std::set<std::string> mFlags;
  std::map<std::string, std::string> mValues;
  std::vector<std::string> mPositional;
};

}  // namespace QelvexCli

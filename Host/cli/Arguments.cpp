#include "Arguments.h"

#include "CommandError.h"

namespace QelvexCli {

Arguments::Arguments(const std::vector<std::string>& words, const std::set<std::string>& flags,
                     const std::set<std::string>& valued) {
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
      if (!optionsEnded && word.size() > 1 && word[0] == '-') throw UsageError("unknown option " + word);
      mPositional.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = word.substr(2);
    std::optional<std::string> value;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (flags.count(name) || name == "help") {
      if (value) throw UsageError("--" + name + " takes no value");
      mFlags.insert(name);
    } else if (valued.count(name)) {
      if (!value) {
        if (i + 1 >= words.size()) throw UsageError("--" + name + " needs a value");
        value = words[++i];
      }
      mValues[name] = *value;
    } else {
      throw UsageError("unknown option --" + name);
    }
  }
}

std::optional<std::string> Arguments::Value(const std::string& name) const {
  auto it = mValues.find(name);
  if (it == mValues.end()) return std::nullopt;
  return it->second;
}

}  // namespace QelvexCli

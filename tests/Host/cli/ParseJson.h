// The program's JSON output read back into a property tree, for the tests of
// the commands that write it.
#pragma once

#define BOOST_BIND_GLOBAL_PLACEHOLDERS  // property_tree still includes the old bind header
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>
#include <string>

namespace clitest {

namespace pt = boost::property_tree;

inline pt::ptree ParseJson(const std::string& text) {
  pt::ptree tree;
  std::istringstream in(text);
  pt::read_json(in, tree);
  return tree;
}

}  // namespace clitest

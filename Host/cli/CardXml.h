// The card's own XML files (card index, playlists, clip metadata) read for
// the program's listings: a small element tree, or where the file is
// damaged. Nothing outside the file is fetched and entity expansion is
// bounded, as the files come from a card.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QelvexCli {

struct XmlElement {
  std::string name;  // without a namespace prefix
  std::map<std::string, std::string> attributes;
  std::vector<XmlElement> children;

  const XmlElement* Child(const std::string& childName) const;
  std::vector<const XmlElement*> Children(const std::string& childName) const;
  // The attribute's value, or empty.
  std::string Attribute(const std::string& attribute) const;
  bool HasAttribute(const std::string& attribute) const { return attributes.count(attribute) != 0; }
};

struct XmlFile {
  bool found = false;  // the file exists and was read
  int errorLine = 0;   // the first damaged line; 0 when the file is sound
  XmlElement root;
};

XmlFile ReadXmlFile(const std::string& path);

}  // namespace QelvexCli

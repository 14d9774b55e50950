// A small read-only XML document: the elements of a text parsed by the
// system's XML parser (libxml2), for readers below the game's own XML layer
// (the engine's action maps, the settings dialog's string tables) and for
// small data files that want plain elements and attributes.
//
// Element text follows the older readers' rule: the first child's text when
// that child is text, with runs of white space folded to one space and none
// at either end; white space alone is no text. Entities are the five
// predefined ones and character references: no external entity or DTD is
// ever loaded, and nothing is read from the network.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "pl/export.h"

namespace pl {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;  // child elements, in document order
  bool hasText = false;
  std::string text;

  // The attribute's value, or null when the element has none of that name.
  PL_API const char* Attribute(const char* attributeName) const;
  // The element's text (see above), or null when it has none.
  const char* Text() const { return hasText ? text.c_str() : nullptr; }
};

// Parses size bytes of XML (UTF-8 unless the document declares otherwise)
// into its root element. False, with the parser's message, for a malformed
// document, one without a root element, or one nested deeper than 256
// elements; a zero byte within size is malformed input too.
PL_API bool ParseXml(const char* text, size_t size, XmlElement* root, std::string* error = nullptr);

}  // namespace pl

// The package's own XML (content types, relationships, the sequence and
// document parts, discard control) read and written with libxml2. It is
// outside input: DTDs are refused and nothing is loaded from anywhere.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace winplat::xps {

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// The parsed document, or null with the parser's reason in `error`.
XmlDocument ParseXml(const std::vector<uint8_t>& bytes, std::string* error);

// The element children of `parent` whose local name is `name` (any
// namespace when `ns` is null, else exactly that namespace).
std::vector<xmlNode*> ChildElements(xmlNode* parent, const char* name, const char* ns);
// The attribute's value (no namespace), or nothing.
bool GetAttribute(xmlNode* element, const char* name, std::string* value);
// The root element when its local name is `name`, else null.
xmlNode* RootElement(xmlDoc* doc, const char* name);

// Text with the five XML characters escaped, for attribute values.
std::string EscapeXml(std::string_view text);

}  // namespace winplat::xps

/*
 * Turns a byte buffer into a libxml2 tree, offers lookups over that tree and escapes text for
 * writing. A caller parses first, takes the root by its local name, then walks child elements and
 * reads attributes. Nodes handed back belong to the document and die with its XmlDocument, while
 * attribute values are copied out.
 */
#include "xps/xps_xml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>

namespace winplat::xps {
namespace {

void IgnoreGenericError(void*, const char*, ...) {}

bool HasDoctype(const std::vector<uint8_t>& bytes) {
  static const char kDoctype[] = "<!DOCTYPE";
  const size_t n = sizeof kDoctype - 1;
  // Adding n to i, rather than subtracting it from the size, keeps input shorter than the 9-byte
  // pattern from wrapping around: 5 bytes give 9 <= 5 and no pass.
  for (size_t i = 0; i + n <= bytes.size(); ++i) {
    if (bytes[i] == '<' && std::memcmp(bytes.data() + i, kDoctype, n) == 0) return true;
  }
  return false;
}

}  // namespace

XmlDocument ParseXml(const std::vector<uint8_t>& bytes, std::string* error) {
  if (HasDoctype(bytes)) {
    *error = "it has a document type declaration, which is not allowed";
    return nullptr;
  }
  // The size is cast to int for libxml2 below, so 2147483647 bytes is the most that fits.
  if (bytes.size() > 0x7FFFFFFF) {
    *error = "it is too large";
    return nullptr;
  }
  // libxml2 keeps its error hooks per thread; the parser's own messages must
  // not reach the host's terminal.
  xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    *error = "out of memory";
    return nullptr;
  }
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                    nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    // The error belongs to the context, so its message must be copied before the context is freed.
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    *error = e && e->message ? "it is not well-formed XML (" + std::string(e->message) : "it is not well-formed XML (";
    while (!error->empty() && (error->back() == '\n' || error->back() == ' ')) error->pop_back();
    *error += ")";
  } else if (doc->intSubset || doc->extSubset) {
    // Catches a declaration the byte scan cannot match, such as one in UTF-16.
    xmlFreeDoc(doc);
    doc = nullptr;
    *error = "it has a document type declaration, which is not allowed";
  }
  xmlFreeParserCtxt(ctxt);
  return XmlDocument(doc);
}

std::vector<xmlNode*> ChildElements(xmlNode* parent, const char* name, const char* ns) {
  std::vector<xmlNode*> out;
  if (!parent) return out;
  for (xmlNode* n = parent->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(n->name), name) != 0) continue;
    if (ns && (!n->ns || !n->ns->href || std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) != 0)) continue;
    out.push_back(n);
  }
  return out;
}

bool GetAttribute(xmlNode* element, const char* name, std::string* value) {
  // libxml2 returns an allocated copy, freed below; a missing attribute leaves *value untouched.
  xmlChar* v = xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name));
  if (!v) return false;
  *value = reinterpret_cast<const char*>(v);
  xmlFree(v);
  return true;
}

xmlNode* RootElement(xmlDoc* doc, const char* name) {
  xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), name) != 0) return nullptr;
  return root;
}

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input never escapes its own output: a<&b becomes a&lt;&amp;b.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace winplat::xps

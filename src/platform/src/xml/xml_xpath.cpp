// Selection with XPath 1.0. Prefixes in a query mean only what the
// document's SelectionNamespaces say, never what the document declares.
#include "xml/xml_dom.h"
#include "xml/xml_xpath_paths.h"

#include <winplat/testctl.h>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <atomic>

namespace winplat::xml {
namespace {

// Keeps libxml2 from reporting query errors itself; the caller learns of them only through the
// HRESULT.
void IgnoreXPathError(void*, xmlErrorPtr) {}

struct XPathContext {
  xmlXPathContextPtr context;
  explicit XPathContext(xmlDocPtr doc) : context(xmlXPathNewContext(doc)) {}
  ~XPathContext() {
    if (context) xmlXPathFreeContext(context);
  }
};

struct XPathResult {
  xmlXPathObjectPtr object = nullptr;
  ~XPathResult() {
    if (object) xmlXPathFreeObject(object);
  }
};

std::atomic<bool> g_libxml2Only{false};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The paths a ticket is asked for are walked here; the rest, and every
// error, are libxml2's.
bool SelectSimplePaths(const NodeHome& home, NodeRef context, const std::string& query, std::vector<NodeRef>* out) {
  if (g_libxml2Only.load(std::memory_order_relaxed)) return false;
  PathUnion paths;
  // False here means "not handled", not "nothing found": a simple path without matches returns
  // true with an empty list.
  if (!ParsePathUnion(query, &paths)) return false;
  std::vector<xmlNodePtr> found;
  if (!SelectPathUnion(paths, home.state->selectionNamespaces, home.tree->doc(), context.node, &found)) return false;
  out->reserve(found.size());
  for (xmlNodePtr node : found) out->push_back({node, nullptr});
  return true;
}

}  // namespace

// A declaration as context counts as its element, since only `context.node` is used.
HRESULT SelectNodes(const NodeHome& home, NodeRef context, const std::string& query, std::vector<NodeRef>* out) {
  out->clear();
  if (SelectSimplePaths(home, context, query, out)) return S_OK;
  XPathContext xpath(home.tree->doc());
  if (!xpath.context) return E_OUTOFMEMORY;
  xpath.context->error = IgnoreXPathError;
  for (const auto& [prefix, uri] : home.state->selectionNamespaces) {
    // XPath 1.0 has no default namespace: an unprefixed name in a query means no namespace.
    if (prefix.empty()) continue;
    if (xmlXPathRegisterNs(xpath.context, X(prefix.c_str()), X(uri.c_str())) != 0) return E_OUTOFMEMORY;
  }
  xpath.context->node = context.node;
  // Declared after `xpath`, so the result is freed before its context.
  XPathResult result;
  result.object = xmlXPathEvalExpression(X(query.c_str()), xpath.context);
  if (!result.object) return E_FAIL;
  // Queries that give a number, string or boolean, such as count(//a), fail.
  if (result.object->type != XPATH_NODESET) return E_FAIL;
  xmlNodeSetPtr set = result.object->nodesetval;
  for (int i = 0; set && i < set->nodeNr; ++i) {
    xmlNodePtr node = set->nodeTab[i];
    // Namespace nodes are xmlNs records cast to xmlNodePtr, and belong to the result, which is
    // freed on return.
    if (!node || node->type == XML_NAMESPACE_DECL) continue;
    out->push_back({node, nullptr});
  }
  return S_OK;
}

// Reads xmlns:p='urn:a' xmlns="urn:b" as (p, urn:a), ("", urn:b). Blank text is valid and gives no
// pairs. On failure `out` keeps the pairs read so far, so callers must check the result.
bool ParseSelectionNamespaces(const std::string& text, std::vector<std::pair<std::string, std::string>>* out) {
  out->clear();
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsSpace(text[i])) ++i;
  };
  skip();
  while (i < text.size()) {
    if (text.compare(i, 5, "xmlns") != 0) return false;
    i += 5;
    std::string prefix;
    if (i < text.size() && text[i] == ':') {
      size_t start = ++i;
      while (i < text.size() && text[i] != '=' && !IsSpace(text[i])) ++i;
      prefix = text.substr(start, i - start);
      // Also refuses "xmlns:=", so an empty prefix below can only mean the default namespace.
      if (!IsNcName(prefix)) return false;
    }
    skip();
    if (i >= text.size() || text[i] != '=') return false;
    ++i;
    skip();
    if (i >= text.size() || (text[i] != '\'' && text[i] != '"')) return false;
    char quote = text[i++];
    size_t end = text.find(quote, i);
    if (end == std::string::npos) return false;
    std::string uri = text.substr(i, end - i);
    if (!prefix.empty() && uri.empty()) return false;
    out->emplace_back(prefix, uri);
    i = end + 1;
    // Declarations must be separated by white space.
    if (i < text.size() && !IsSpace(text[i])) return false;
    skip();
  }
  return true;
}

}  // namespace winplat::xml

namespace winplat::test {

// Applies to the whole process until switched back.
void SelectNodesWithLibxml2(bool on) { winplat::xml::g_libxml2Only.store(on, std::memory_order_relaxed); }

}  // namespace winplat::test

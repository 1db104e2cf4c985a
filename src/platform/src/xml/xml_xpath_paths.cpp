#include "xml/xml_xpath_paths.h"

#include <algorithm>
#include <cstring>

namespace winplat::xml {
namespace {

// libxml2's XPath recurses once a step and once a union member; past a
// few thousand it gives up, which the walk here would not.
constexpr size_t kMostSteps = 64;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// Where a name could be read as an operator, libxml2's reading is left to it.
bool IsOperatorName(std::string_view name) { return name == "and" || name == "or" || name == "div" || name == "mod"; }

class QueryScanner {
 public:
  explicit QueryScanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  bool Take(char c) {
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(text_[at_])) ++at_;
  }
  // An ASCII NCName; names beyond ASCII are libxml2's to read.
  bool Name(std::string_view* name) {
    size_t start = at_;
    if (AtEnd() || !IsNameStart(text_[at_])) return false;
    while (!AtEnd() && IsNameChar(text_[at_])) ++at_;
    *name = text_.substr(start, at_ - start);
    return !IsOperatorName(*name);
  }
  bool QName(std::string_view* prefix, std::string_view* local) {
    *prefix = {};
    if (!Name(local)) return false;
    if (!Take(':')) return true;
    *prefix = *local;
    return Name(local);
  }
  // A literal of printable ASCII in either quote.
  bool Literal(std::string_view* value) {
    if (AtEnd() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
    char quote = text_[at_++];
    size_t start = at_;
    while (!AtEnd() && text_[at_] != quote) {
      if (text_[at_] < 0x20 || text_[at_] > 0x7E) return false;
      ++at_;
    }
    if (AtEnd()) return false;
    *value = text_.substr(start, at_ - start);
    ++at_;
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// "@name = 'value']", the opening bracket taken.
bool ParseAttributeTest(QueryScanner& scan, PathStep* step) {
  if (!scan.Take('@') || !scan.Name(&step->testName)) return false;
  scan.SkipSpace();
  if (!scan.Take('=')) return false;
  scan.SkipSpace();
  if (!scan.Literal(&step->testValue) || !scan.Take(']')) return false;
  step->tested = true;
  return true;
}

bool ParsePath(QueryScanner& scan, PathUnion* out) {
  PathStep step;
  step.startsPath = true;
  if (scan.Take('/')) {
    step.absolute = true;
    step.descendant = scan.Take('/');
  }
  for (;;) {
    if (out->steps.size() == kMostSteps) return false;
    if (!scan.QName(&step.prefix, &step.local)) return false;
    if (scan.Take('[') && !ParseAttributeTest(scan, &step)) return false;
    out->steps.push_back(step);
    if (!scan.Take('/')) return true;
    step = PathStep{};
    step.descendant = scan.Take('/');
  }
}

// The namespace of every prefixed step, as libxml2 would register the
// bindings: the last binding of a prefix wins.
bool ResolvePrefixes(PathUnion& query, const std::vector<std::pair<std::string, std::string>>& bindings) {
  for (PathStep& step : query.steps) {
    step.uri = nullptr;
    if (step.prefix.empty()) continue;
    if (step.prefix == "xml") return false;
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
      if (it->first == step.prefix) {
        step.uri = it->second.c_str();
        break;
      }
    }
    if (!step.uri) return false;
  }
  return true;
}

// Visits the elements below `top` in document order while `visit` says
// to go on. Only elements hold elements: a DTD or an entity reference is
// not descended into, as libxml2 does not.
template <class Visit>
void ForEachDescendant(xmlNodePtr top, Visit visit) {
  xmlNodePtr node = top->children;
  while (node) {
    if (node->type == XML_ELEMENT_NODE) {
      if (!visit(node)) return;
      if (node->children) {
        node = node->children;
        continue;
      }
    }
    while (!node->next) {
      node = node->parent;
      if (!node || node == top) return;
    }
    node = node->next;
  }
}

// Most names and values differ from the wanted text in their first few
// characters: comparing there beats measuring each one first.
bool TextIs(const xmlChar* name, std::string_view wanted) {
  for (char c : wanted) {
    if (*name++ != static_cast<xmlChar>(c)) return false;
  }
  return *name == 0;
}

enum class Match { kNo, kYes, kUnsure };

// The attribute's value is compared as it stands in one text node; a value
// made of several nodes (an entity reference among them) is libxml2's.
Match ValueMatches(xmlAttrPtr attribute, std::string_view value) {
  xmlNodePtr text = attribute->children;
  if (!text) return value.empty() ? Match::kYes : Match::kNo;
  if (text->type != XML_TEXT_NODE || text->next) return Match::kUnsure;
  return TextIs(text->content ? text->content : reinterpret_cast<const xmlChar*>(""), value) ? Match::kYes : Match::kNo;
}

// An unprefixed attribute test takes an attribute in no namespace, or in
// one without a prefix, as libxml2 does.
Match AttributeMatches(xmlNodePtr element, const PathStep& step) {
  for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
    if (!attribute->name || !TextIs(attribute->name, step.testName)) continue;
    if (attribute->ns && attribute->ns->prefix) continue;
    Match match = ValueMatches(attribute, step.testValue);
    if (match != Match::kNo) return match;
  }
  return Match::kNo;
}

Match StepMatches(xmlNodePtr node, const PathStep& step) {
  if (node->type != XML_ELEMENT_NODE || !node->name) return Match::kNo;
  if (!TextIs(node->name, step.local)) return Match::kNo;
  if (!step.uri) {
    if (node->ns) return Match::kNo;
  } else if (!node->ns || !node->ns->href || std::strcmp(reinterpret_cast<const char*>(node->ns->href), step.uri)) {
    return Match::kNo;
  }
  return step.tested ? AttributeMatches(node, step) : Match::kYes;
}

// Sorts descendants of `top` into document order and drops repeats.
void PutInDocumentOrder(xmlNodePtr top, std::vector<xmlNodePtr>* nodes) {
  std::sort(nodes->begin(), nodes->end());
  nodes->erase(std::unique(nodes->begin(), nodes->end()), nodes->end());
  if (nodes->size() < 2) return;
  std::vector<xmlNodePtr> ordered;
  ordered.reserve(nodes->size());
  ForEachDescendant(top, [&](xmlNodePtr node) {
    if (std::binary_search(nodes->begin(), nodes->end(), node)) ordered.push_back(node);
    return ordered.size() < nodes->size();
  });
  nodes->swap(ordered);
}

// Appends what the path of `steps` selects from `start`; false when a step
// met something to leave to libxml2.
bool SelectPath(const PathStep* steps, size_t count, xmlNodePtr start, std::vector<xmlNodePtr>* out) {
  std::vector<xmlNodePtr> current{start};
  std::vector<xmlNodePtr> next;
  for (size_t i = 0; i < count && !current.empty(); ++i) {
    const PathStep& step = steps[i];
    next.clear();
    bool unsure = false;
    auto consider = [&](xmlNodePtr node) {
      Match match = StepMatches(node, step);
      if (match == Match::kYes) next.push_back(node);
      unsure = match == Match::kUnsure;
      return !unsure;
    };
    for (xmlNodePtr from : current) {
      if (step.descendant) {
        ForEachDescendant(from, consider);
      } else {
        for (xmlNodePtr child = from->children; child && consider(child);) child = child->next;
      }
      if (unsure) return false;
    }
    // From several nodes, one's descendants may repeat or precede another's.
    if (current.size() > 1 && next.size() > 1) PutInDocumentOrder(start, &next);
    current.swap(next);
  }
  out->insert(out->end(), current.begin(), current.end());
  return true;
}

bool InDocument(xmlNodePtr node, xmlDocPtr doc) {
  while (node->parent) node = node->parent;
  return node == reinterpret_cast<xmlNodePtr>(doc);
}

}  // namespace

bool ParsePathUnion(std::string_view text, PathUnion* out) {
  out->steps.clear();
  QueryScanner scan(text);
  scan.SkipSpace();
  for (;;) {
    if (!ParsePath(scan, out)) return false;
    scan.SkipSpace();
    if (scan.AtEnd()) return true;
    if (!scan.Take('|')) return false;
    scan.SkipSpace();
  }
}

bool SelectPathUnion(PathUnion& query, const std::vector<std::pair<std::string, std::string>>& bindings, xmlDocPtr doc,
                     xmlNodePtr context, std::vector<xmlNodePtr>* out) {
  out->clear();
  if (!context || !doc || !ResolvePrefixes(query, bindings)) return false;
  bool absolute = false, relative = false;
  for (const PathStep& step : query.steps) {
    if (step.startsPath) (step.absolute ? absolute : relative) = true;
  }
  if (relative && context->type != XML_ELEMENT_NODE && context->type != XML_DOCUMENT_NODE) return false;
  // libxml2 has no order between the document and a subtree outside it.
  if (absolute && relative && !InDocument(context, doc)) return false;
  xmlNodePtr docNode = reinterpret_cast<xmlNodePtr>(doc);
  size_t selecting = 0;
  for (size_t first = 0; first < query.steps.size();) {
    size_t end = first + 1;
    while (end < query.steps.size() && !query.steps[end].startsPath) ++end;
    size_t had = out->size();
    xmlNodePtr start = query.steps[first].absolute ? docNode : context;
    if (!SelectPath(&query.steps[first], end - first, start, out)) {
      out->clear();
      return false;
    }
    if (out->size() > had) ++selecting;
    first = end;
  }
  if (selecting > 1) PutInDocumentOrder(absolute ? docNode : context, out);
  return true;
}

}  // namespace winplat::xml

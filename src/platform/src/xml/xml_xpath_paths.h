// The questions a PrintTicket is asked, answered without libxml2's XPath
// engine: location paths of child (/) and descendant (//) steps, each a
// name test with at most one [@attribute = 'literal'] predicate, and unions
// of them. libxml2 makes and frees a node set or a string for every node it
// visits on such a path; walking the tree directly costs a few compares a
// node. Whatever is not of that shape, and every failure, stays libxml2's,
// so answers and errors are the same as libxml2 would give.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace winplat::xml {

// One step of a path. Views point into the query text.
struct PathStep {
  bool startsPath = false;  // the first step of one path of the union
  bool absolute = false;    // (first steps) the path starts at the document
  bool descendant = false;  // reached by // rather than /
  std::string_view prefix;  // empty: the name is in no namespace
  std::string_view local;
  bool tested = false;  // has [@testName = 'testValue']
  std::string_view testName;
  std::string_view testValue;
  const char* uri = nullptr;  // the prefix's namespace, once resolved
};

// The steps of every path of a union, one after the other.
struct PathUnion {
  std::vector<PathStep> steps;
};

// Parses `text` when it has the shape above; false for anything else.
bool ParsePathUnion(std::string_view text, PathUnion* out);

// The elements the union selects from `context` (absolute paths from
// `doc`), in document order, each once. False, and nothing selected, where
// libxml2 has to answer: a prefix `bindings` do not give (an error there),
// the xml prefix, a context that is neither an element nor a document.
bool SelectPathUnion(PathUnion& query, const std::vector<std::pair<std::string, std::string>>& bindings, xmlDocPtr doc,
                     xmlNodePtr context, std::vector<xmlNodePtr>* out);

}  // namespace winplat::xml

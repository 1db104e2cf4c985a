// Merging a delta ticket into a base ticket: each top-level setting of the
// delta replaces the base's setting of the same kind and name, or joins the
// ticket when the base has none. Settings whose name says they apply to a
// wider scope than the merge (a Job setting in a page merge) are ignored.
#include "printticket/printticket_model.h"

#include <utility>
#include <vector>

namespace winplat::pt {
namespace {

// 2 job, 1 document, 0 page; -1 for a name that carries no scope.
int ScopeOfName(const std::string& local) {
  if (local.rfind("Job", 0) == 0) return 2;
  if (local.rfind("Document", 0) == 0) return 1;
  if (local.rfind("Page", 0) == 0) return 0;
  return -1;
}

const QName* SettingName(const Node& node) {
  if (node.isText) return nullptr;
  const Attribute* name = node.FindAttribute("", "name");
  return name && name->qnameValue ? &*name->qnameValue : nullptr;
}

}  // namespace

// Each setting of the delta is looked at once, so it moves rather than
// being copied; the base becomes the result in place. The result's setting
// names are found once, not again for every setting of the delta.
Ticket MergeTickets(Ticket base, Ticket* delta, int scope) {
  Ticket result = std::move(base);
  if (!delta) return result;
  // Room for every setting up front: the names point into the settings,
  // which must not move while they are held.
  size_t most = result.root.children.size() + delta->root.children.size();
  result.root.children.reserve(most);
  std::vector<const QName*> names;
  names.reserve(most);
  for (const Node& existing : result.root.children) names.push_back(SettingName(existing));
  for (Node& setting : delta->root.children) {
    const QName* name = SettingName(setting);
    if (!name || ScopeOfName(name->local) > scope) continue;
    size_t at = 0;
    while (at < names.size() && !(names[at] && names[at]->local == name->local && names[at]->uri == name->uri &&
                                  result.root.children[at].name == setting.name))
      ++at;
    if (at < names.size()) {
      result.root.children[at] = std::move(setting);
    } else {
      result.root.children.push_back(std::move(setting));
      names.push_back(nullptr);
    }
    names[at] = SettingName(result.root.children[at]);
  }
  for (Declaration& d : delta->declarations) {
    d.keep = false;
    result.declarations.push_back(std::move(d));
  }
  return result;
}

}  // namespace winplat::pt

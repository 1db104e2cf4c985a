// Merging a delta ticket into a base ticket: each top-level setting of the
// delta replaces the base's setting of the same kind and name, or joins the
// ticket when the base has none. Settings whose name says they apply to a
// wider scope than the merge (a Job setting in a page merge) are ignored.
#include "printticket/printticket_model.h"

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

bool SameSetting(const Node& a, const Node& b) {
  const QName* na = SettingName(a);
  const QName* nb = SettingName(b);
  return na && nb && a.name == b.name && *na == *nb;
}

}  // namespace

Ticket MergeTickets(const Ticket& base, const Ticket* delta, int scope) {
  Ticket result = base;
  if (!delta) return result;
  for (const Node& setting : delta->root.children) {
    const QName* name = SettingName(setting);
    if (!name || ScopeOfName(name->local) > scope) continue;
    bool replaced = false;
    for (Node& existing : result.root.children) {
      if (SameSetting(existing, setting)) {
        existing = setting;
        replaced = true;
        break;
      }
    }
    if (!replaced) result.root.children.push_back(setting);
  }
  for (Declaration d : delta->declarations) {
    d.keep = false;
    result.declarations.push_back(std::move(d));
  }
  return result;
}

}  // namespace winplat::pt

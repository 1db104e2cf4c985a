// Writing a merged ticket. Every namespace is declared once, on the root, so
// that a reader can resolve any prefix from the root's declarations alone.
// Each namespace keeps the prefix its first declaration gave it (the base's
// before the delta's); one whose prefix is taken by another namespace gets a
// fresh "nsNNNN" prefix, and every name and QName value follows it.
#include "printticket/printticket_model.h"

#include <libxml/tree.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace winplat::pt {
namespace {

void CollectUris(const Node& node, std::set<std::string>& uris, bool& noNamespace) {
  auto add = [&](const QName& q) {
    if (q.uri.empty())
      noNamespace = true;
    else if (q.uri != kXmlUri)
      uris.insert(q.uri);
  };
  if (node.isText) {
    if (node.qnameText) add(*node.qnameText);
    return;
  }
  add(node.name);
  for (const Attribute& a : node.attributes) {
    if (!a.name.uri.empty() && a.name.uri != kXmlUri) uris.insert(a.name.uri);
    if (a.qnameValue) add(*a.qnameValue);
  }
  for (const Node& c : node.children) CollectUris(c, uris, noNamespace);
}

bool IsFramework(const std::string& uri) {
  return uri == kPsfUri || uri == kPskUri || uri == kXsiUri || uri == kXsdUri;
}

class NamespacePlan {
 public:
  explicit NamespacePlan(const Ticket& ticket);
  const std::vector<std::pair<std::string, std::string>>& Order() const { return order_; }  // prefix, uri
  const std::string& Prefix(const std::string& uri) const { return uri.empty() ? uri : byUri_.at(uri); }

 private:
  bool Free(const std::string& prefix) const { return !prefixes_.count(prefix); }
  void Bind(const std::string& prefix, const std::string& uri) {
    order_.emplace_back(prefix, uri);
    byUri_[uri] = prefix;
    prefixes_.insert(prefix);
  }
  std::string Fresh() const {
    for (int i = 0;; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "ns%04d", i);
      if (Free(name)) return name;
    }
  }

  std::vector<std::pair<std::string, std::string>> order_;
  std::map<std::string, std::string> byUri_;
  std::set<std::string> prefixes_;
};

NamespacePlan::NamespacePlan(const Ticket& ticket) {
  std::set<std::string> used;
  bool noNamespace = false;
  CollectUris(ticket.root, used, noNamespace);
  used.insert(std::string(kPsfUri));
  used.insert(std::string(kPskUri));
  used.insert(std::string(kXsiUri));
  used.insert(std::string(kXsdUri));
  // A default namespace would leave names without a namespace unwritable
  // without an undeclaration further down, and the framework's namespaces
  // are always looked up by prefix.
  auto mayBeDefault = [&](const std::string& uri) { return !noNamespace && !IsFramework(uri); };
  for (const Declaration& d : ticket.declarations) {
    if (d.uri == kXmlUri || byUri_.count(d.uri) || !(d.keep || used.count(d.uri))) continue;
    if (d.prefix.empty() ? mayBeDefault(d.uri) && Free("") : Free(d.prefix)) Bind(d.prefix, d.uri);
  }
  const std::pair<const char*, std::string_view> framework[] = {
      {"psf", kPsfUri}, {"psk", kPskUri}, {"xsi", kXsiUri}, {"xsd", kXsdUri}};
  for (const auto& [prefix, uri] : framework) {
    std::string u(uri);
    if (!byUri_.count(u)) Bind(Free(prefix) ? std::string(prefix) : Fresh(), u);
  }
  std::vector<std::string> pending;
  for (const Declaration& d : ticket.declarations)
    if (d.uri != kXmlUri && !byUri_.count(d.uri) && (d.keep || used.count(d.uri))) pending.push_back(d.uri);
  for (const std::string& uri : used)
    if (!byUri_.count(uri)) pending.push_back(uri);
  for (const std::string& uri : pending) {
    if (byUri_.count(uri)) continue;
    std::string prefix;
    for (const Declaration& d : ticket.declarations)
      if (d.uri == uri && !d.prefix.empty() && Free(d.prefix)) {
        prefix = d.prefix;
        break;
      }
    Bind(prefix.empty() ? Fresh() : prefix, uri);
  }
}

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// libxml2 writes a namespace name between quotes as it holds it, without
// escaping, since its parser hands ampersands on as "&#38;"; the model holds
// the name as written, so what would end the value is escaped here.
std::string HrefForWriter(const std::string& uri) {
  std::string out;
  for (char c : uri) {
    if (c == '&')
      out += "&#38;";
    else if (c == '<')
      out += "&#60;";
    else
      out += c;
  }
  return out;
}

class TreeWriter {
 public:
  TreeWriter(xmlDoc* doc, const NamespacePlan& plan) : doc_(doc), plan_(plan) {}

  xmlNode* WriteRoot(const Node& root) {
    xmlNode* element = xmlNewDocNode(doc_, nullptr, X(root.name.local), nullptr);
    xmlDocSetRootElement(doc_, element);
    for (const auto& [prefix, uri] : plan_.Order())
      namespaces_[uri] = xmlNewNs(element, X(HrefForWriter(uri)), prefix.empty() ? nullptr : X(prefix));
    Fill(element, root);
    return element;
  }

 private:
  xmlNs* Ns(const std::string& uri) {
    if (uri.empty()) return nullptr;
    if (uri == kXmlUri) return xmlSearchNsByHref(doc_, xmlDocGetRootElement(doc_), XML_XML_NAMESPACE);
    return namespaces_.at(uri);
  }
  std::string Text(const QName& q) const {
    const std::string& prefix = plan_.Prefix(q.uri);
    return prefix.empty() ? q.local : prefix + ":" + q.local;
  }
  void Fill(xmlNode* element, const Node& node) {
    xmlSetNs(element, Ns(node.name.uri));
    for (const Attribute& a : node.attributes) {
      std::string value = a.qnameValue ? Text(*a.qnameValue) : a.value;
      xmlNewNsProp(element, Ns(a.name.uri), X(a.name.local), X(value));
    }
    for (const Node& c : node.children) {
      if (c.isText) {
        std::string text = c.qnameText ? Text(*c.qnameText) : c.text;
        xmlAddChild(element, xmlNewDocTextLen(doc_, X(text), static_cast<int>(text.size())));
      } else {
        xmlNode* child = xmlNewDocNode(doc_, nullptr, X(c.name.local), nullptr);
        xmlAddChild(element, child);
        Fill(child, c);
      }
    }
  }

  xmlDoc* doc_;
  const NamespacePlan& plan_;
  std::map<std::string, xmlNs*> namespaces_;
};

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

std::string WriteTicket(const Ticket& ticket) {
  NamespacePlan plan(ticket);
  std::unique_ptr<xmlDoc, DocFree> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  TreeWriter(doc.get(), plan).WriteRoot(ticket.root);
  xmlChar* buffer = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc.get(), &buffer, &size, "UTF-8", 1);
  std::string out(reinterpret_cast<const char*>(buffer), buffer ? size : 0);
  xmlFree(buffer);
  return out;
}

}  // namespace winplat::pt

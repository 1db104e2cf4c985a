// Writing a merged ticket. Every namespace is declared once, on the root, so
// that a reader can resolve any prefix from the root's declarations alone.
// Each namespace keeps the prefix its first declaration gave it (the base's
// before the delta's); one whose prefix is taken by another namespace gets a
// fresh "nsNNNN" prefix, and every name and QName value follows it.
#include "printticket/printticket_model.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace winplat::pt {
namespace {

// A ticket names a handful of namespaces, each hundreds of times: they are
// gathered in a short list, compared by length first, before being sorted.
class UriCollector {
 public:
  void Node(const pt::Node& node) {
    if (node.isText) {
      if (node.qnameText) Name(*node.qnameText);
      return;
    }
    Name(node.name);
    for (const Attribute& a : node.attributes) {
      if (!a.name.uri.empty()) Add(a.name.uri);
      if (a.qnameValue) Name(*a.qnameValue);
    }
    for (const pt::Node& c : node.children) Node(c);
  }

  std::set<std::string> Uris() const {
    std::set<std::string> out;
    for (const std::string* uri : seen_)
      if (*uri != kXmlUri) out.insert(*uri);
    return out;
  }
  bool noNamespace = false;

 private:
  void Name(const QName& q) {
    if (q.uri.empty())
      noNamespace = true;
    else
      Add(q.uri);
  }
  void Add(const std::string& uri) {
    for (const std::string* known : seen_)
      if (known->size() == uri.size() && *known == uri) return;
    seen_.push_back(&uri);
  }

  std::vector<const std::string*> seen_;
};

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
  UriCollector collector;
  collector.Node(ticket.root);
  std::set<std::string> used = collector.Uris();
  const bool noNamespace = collector.noNamespace;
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

// libxml2's parser hands ampersands in a namespace name on as "&#38;" and
// the model holds the name as written, so what would end the value is
// escaped here.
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

// The mark-up is written straight into one string, as libxml2's formatting
// writer lays it out: one element to a line, two spaces for each level (at
// most 30 levels' worth), and an element that holds text written on one
// line with everything inside it. Building a libxml2 tree only to dump it
// cost several times as much as the writing itself.
class MarkupWriter {
 public:
  explicit MarkupWriter(const NamespacePlan& plan) : plan_(plan) {}

  std::string WriteDocument(const Node& root) {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Element(root, 0, true, true);
    out_ += '\n';
    return std::move(out_);
  }

 private:
  static constexpr int kMostIndentLevels = 30;
  static constexpr std::string_view kTextSpecials = "<>&\r";
  static constexpr std::string_view kAttributeSpecials = "<>&\"\n\r\t";

  void Indent(int level) { out_.append(2 * static_cast<size_t>(std::min(level, kMostIndentLevels)), ' '); }

  // The prefix a name is written with; the XML namespace's is fixed. The
  // few namespaces are searched in order, by length first, as the long
  // names differ only near their ends.
  const std::string& PrefixOf(const std::string& uri) const {
    if (uri.empty()) return uri;
    for (const auto& [prefix, bound] : plan_.Order())
      if (bound.size() == uri.size() && bound == uri) return prefix;
    return uri == kXmlUri ? xmlPrefix_ : plan_.Prefix(uri);
  }

  void Name(const QName& q) {
    const std::string& prefix = PrefixOf(q.uri);
    if (!prefix.empty()) {
      out_ += prefix;
      out_ += ':';
    }
    out_ += q.local;
  }

  void Element(const Node& node, int level, bool formatted, bool isRoot) {
    if (formatted && !isRoot) Indent(level);
    out_ += '<';
    Name(node.name);
    if (isRoot) Declarations();
    for (const Attribute& a : node.attributes) AttributeMarkup(a);
    if (node.children.empty()) {
      out_ += "/>";
      return;
    }
    bool inner =
        formatted && std::none_of(node.children.begin(), node.children.end(), [](const Node& c) { return c.isText; });
    out_ += '>';
    if (inner) out_ += '\n';
    for (const Node& c : node.children) {
      if (c.isText) {
        Escaped(c.qnameText ? QNameText(*c.qnameText) : c.text, kTextSpecials);
      } else {
        Element(c, level + 1, inner, false);
      }
      if (inner) out_ += '\n';
    }
    if (inner) Indent(level);
    out_ += "</";
    Name(node.name);
    out_ += '>';
  }

  void Declarations() {
    for (const auto& [prefix, uri] : plan_.Order()) {
      out_ += prefix.empty() ? " xmlns=" : " xmlns:" + prefix + "=";
      QuotedHref(HrefForWriter(uri));
    }
  }

  // Quotes as libxml2 does: single quotes around a name holding a double
  // quote, unless it holds a single quote too.
  void QuotedHref(const std::string& href) {
    bool hasDouble = href.find('"') != std::string::npos;
    if (hasDouble && href.find('\'') == std::string::npos) {
      out_ += '\'' + href + '\'';
      return;
    }
    out_ += '"';
    for (char c : href) {
      if (c == '"')
        out_ += "&quot;";
      else
        out_ += c;
    }
    out_ += '"';
  }

  void AttributeMarkup(const Attribute& a) {
    out_ += ' ';
    Name(a.name);
    out_ += "=\"";
    Escaped(a.qnameValue ? QNameText(*a.qnameValue) : a.value, kAttributeSpecials);
    out_ += '"';
  }

  // Appends text with each of `specials` written as a reference; the runs
  // between them go in whole.
  void Escaped(std::string_view text, std::string_view specials) {
    for (size_t at = 0; at < text.size();) {
      size_t stop = std::min(text.find_first_of(specials, at), text.size());
      out_.append(text, at, stop - at);
      if (stop == text.size()) break;
      out_ += Reference(text[stop]);
      at = stop + 1;
    }
  }

  static const char* Reference(char c) {
    switch (c) {
      case '<':
        return "&lt;";
      case '>':
        return "&gt;";
      case '&':
        return "&amp;";
      case '"':
        return "&quot;";
      case '\n':
        return "&#10;";
      case '\r':
        return "&#13;";
      default:
        return "&#9;";
    }
  }

  const std::string& QNameText(const QName& q) {
    const std::string& prefix = PrefixOf(q.uri);
    if (prefix.empty()) return q.local;
    scratch_ = prefix;
    scratch_ += ':';
    scratch_ += q.local;
    return scratch_;
  }

  const NamespacePlan& plan_;
  const std::string xmlPrefix_ = "xml";
  std::string scratch_;
  std::string out_;
};

}  // namespace

std::string WriteTicket(const Ticket& ticket) {
  NamespacePlan plan(ticket);
  return MarkupWriter(plan).WriteDocument(ticket.root);
}

}  // namespace winplat::pt

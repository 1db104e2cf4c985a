// A PrintTicket as a tree whose names and QName values are resolved to
// namespace URIs, so that a merge can move elements between documents with
// different prefixes and the writer can choose the prefixes afresh.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace winplat::pt {

inline constexpr std::string_view kPsfUri =
    "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr std::string_view kPskUri = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr std::string_view kXsiUri = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kXsdUri = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kXmlUri = "http://www.w3.org/XML/1998/namespace";

// Outside input is refused beyond these.
inline constexpr size_t kMaxTicketBytes = 16u << 20;
inline constexpr int kMaxDepth = 64;

struct QName {
  std::string uri;  // empty: no namespace
  std::string local;
  bool operator==(const QName&) const = default;
};

struct Attribute {
  QName name;
  std::string value;                // as written, when not a QName
  std::optional<QName> qnameValue;  // name, constrained and xsi:type values
};

struct Node {
  bool isText = false;
  std::string text;                // text node
  std::optional<QName> qnameText;  // text of a Value whose type is xsd:QName
  QName name;                      // element
  std::vector<Attribute> attributes;
  std::vector<Node> children;

  const Attribute* FindAttribute(std::string_view uri, std::string_view local) const;
};

// Whether text is nothing but XML's blanks, which a reader drops beside
// elements.
inline bool IsXmlBlank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A QName value's text, its text children joined and XML's blanks around it
// dropped; nothing when an element stands among them.
inline std::optional<std::string> QNameValueText(const Node& value) {
  std::string text;
  for (const Node& c : value.children) {
    if (!c.isText) return std::nullopt;
    text += c.text;
  }
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The value's children become the one QName they name.
inline void SetQNameValue(Node& value, QName q) {
  value.children.clear();
  Node t;
  t.isText = true;
  t.qnameText = std::move(q);
  value.children.push_back(std::move(t));
}

// A namespace declaration as the document made it; an empty prefix is the
// default namespace.
struct Declaration {
  std::string prefix;
  std::string uri;
  bool keep;  // declared by the base: stays even when unused
};

struct Ticket {
  Node root;
  std::vector<Declaration> declarations;  // document order, root first
};

// Parses and checks a PrintTicket. On failure returns nothing and says why in
// `error`.
std::optional<Ticket> ParseTicket(std::string_view bytes, std::string& error);

// The tree of a well-formed ticket, read without a libxml2 document; nothing
// for any ticket the full reader would refuse or might explain otherwise.
// It does not check the ticket's structure.
std::optional<Ticket> ReadWellFormedTicket(std::string_view bytes);

// Delta merged into base, at scope 0 page, 1 document, 2 job. The delta's
// settings are moved into the result: the delta is left emptied.
Ticket MergeTickets(Ticket base, Ticket* delta, int scope);

// UTF-8 mark-up with every namespace declared on the root.
std::string WriteTicket(const Ticket& ticket);

}  // namespace winplat::pt

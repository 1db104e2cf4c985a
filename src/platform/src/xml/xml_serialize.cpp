// Mark-up of DOM nodes. Namespace declarations come from the elements'
// own declarations, and any namespace a name uses without one in scope
// (a created node, a subtree taken out of its document) is declared where
// it is first used, so that the text always reads back as the same names.
#include "xml/xml_tree.h"

#include <array>
#include <string_view>

namespace winplat::xml {
namespace {

std::string_view View(const xmlChar* s) { return s ? C(s) : std::string_view(); }

constexpr std::array<bool, 256> SpecialTable(std::string_view characters) {
  std::array<bool, 256> table{};
  for (char c : characters) table[static_cast<unsigned char>(c)] = true;
  return table;
}

class Writer {
 public:
  std::string out;

  void Node(NodeRef ref) {
    if (ref.decl) {
      Declaration(ref.decl);
      return;
    }
    xmlNodePtr node = ref.node;
    switch (node->type) {
      case XML_ELEMENT_NODE:
        Element(node);
        break;
      case XML_ATTRIBUTE_NODE:
        QualifiedName(node);
        out += "=\"";
        if (node->children && node->children->type == XML_TEXT_NODE && !node->children->next)
          Escape(View(node->children->content), true);
        else
          Escape(ValueOf(ref), true);
        out += '"';
        break;
      case XML_TEXT_NODE:
        Escape(View(node->content), false);
        break;
      case XML_CDATA_SECTION_NODE:
        out += "<![CDATA[" + Str(node->content) + "]]>";
        break;
      case XML_COMMENT_NODE:
        out += "<!--" + Str(node->content) + "-->";
        break;
      case XML_PI_NODE:
        out += "<?" + Str(node->name);
        if (node->content && *node->content) out += " " + Str(node->content);
        out += "?>";
        break;
      case XML_ENTITY_REF_NODE:
        out += "&" + Str(node->name) + ";";
        break;
      case XML_DOCUMENT_NODE:
      case XML_DOCUMENT_FRAG_NODE:
        for (xmlNodePtr c = node->children; c; c = c->next) Node({c, nullptr});
        break;
      default:
        break;
    }
  }

 private:
  // Prefixes and namespace names as views of the document's own strings,
  // which outlive the writing: a name costs no copy to check or declare.
  std::vector<std::pair<std::string_view, std::string_view>> scope_ = {{"xml", kXmlUri}};

  const std::string_view* Lookup(std::string_view prefix) const {
    for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
      if (it->first == prefix) return &it->second;
    }
    return nullptr;
  }

  // The name as the document spells it: its namespace's prefix, if any.
  void QualifiedName(xmlNodePtr node) {
    std::string_view prefix = node->ns ? View(node->ns->prefix) : std::string_view();
    if (!prefix.empty()) {
      out += prefix;
      out += ':';
    }
    out += View(node->name);
  }

  void DeclarationText(bool named, std::string_view prefix, std::string_view uri) {
    if (!named) {
      out += "xmlns=\"";
    } else {
      out += "xmlns:";
      out += prefix;
      out += "=\"";
    }
    Escape(uri, true);
    out += '"';
  }

  void Bind(std::string_view prefix, std::string_view uri) {
    scope_.emplace_back(prefix, uri);
    out += ' ';
    DeclarationText(!prefix.empty(), prefix, uri);
  }

  void Declaration(xmlNsPtr ns) { DeclarationText(ns->prefix != nullptr, View(ns->prefix), View(ns->href)); }

  // Declares what a name needs unless the scope already binds it so.
  void Require(xmlNsPtr ns, bool isAttribute) {
    if (!ns) {
      if (isAttribute) return;
      const std::string_view* bound = Lookup("");
      if (bound && !bound->empty()) Bind("", "");
      return;
    }
    std::string_view prefix = View(ns->prefix);
    if (isAttribute && prefix.empty()) return;
    const std::string_view* bound = Lookup(prefix);
    if (!bound || *bound != View(ns->href)) Bind(prefix, View(ns->href));
  }

  void Element(xmlNodePtr node) {
    size_t mark = scope_.size();
    out += '<';
    QualifiedName(node);
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
      scope_.emplace_back(View(ns->prefix), View(ns->href));
      out += ' ';
      Declaration(ns);
    }
    Require(node->ns, false);
    for (xmlAttrPtr a = node->properties; a; a = a->next) Require(a->ns, true);
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
      out += ' ';
      Node({reinterpret_cast<xmlNodePtr>(a), nullptr});
    }
    if (!node->children) {
      out += "/>";
    } else {
      out += '>';
      for (xmlNodePtr c = node->children; c; c = c->next) Node({c, nullptr});
      out += "</";
      QualifiedName(node);
      out += '>';
    }
    scope_.resize(mark);
  }

  // Runs of plain characters go out whole: ticket mark-up is mostly such
  // runs, and a character at a time made this the writer's largest cost.
  void Escape(std::string_view text, bool attribute) {
    static constexpr auto kText = SpecialTable("&<>\r");
    static constexpr auto kAttribute = SpecialTable("&<\"\r\n\t");
    const std::array<bool, 256>& special = attribute ? kAttribute : kText;
    size_t from = 0;
    for (size_t at = 0; at < text.size(); ++at) {
      if (!special[static_cast<unsigned char>(text[at])]) continue;
      out.append(text.data() + from, at - from);
      switch (text[at]) {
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
        case '\r':
          out += "&#13;";
          break;
        case '\n':
          out += "&#10;";
          break;
        default:
          out += "&#9;";
      }
      from = at + 1;
    }
    out.append(text.data() + from, text.size() - from);
  }
};

}  // namespace

std::string Serialize(NodeRef ref) {
  Writer writer;
  writer.Node(ref);
  return std::move(writer.out);
}

std::string SerializeDocument(xmlDocPtr doc, bool declaration, bool forStream) {
  std::string out;
  if (forStream) {
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"";
    if (doc->standalone == 1) out += " standalone=\"yes\"";
    out += "?>\r\n";
  } else if (declaration) {
    out = "<?xml version=\"1.0\"";
    if (doc->standalone == 1) out += " standalone=\"yes\"";
    out += "?>\r\n";
  }
  for (xmlNodePtr c = doc->children; c; c = c->next) {
    if (c->type == XML_DTD_NODE) continue;
    out += Serialize({c, nullptr});
    out += "\r\n";
  }
  return out;
}

}  // namespace winplat::xml

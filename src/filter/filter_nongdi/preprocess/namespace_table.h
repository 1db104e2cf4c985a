// The namespaces in scope while a page's mark-up streams past: every
// declaration and every entry of a markup-compatibility attribute, with the
// kind that decides how elements and attributes of a prefix are treated.
// Entering and leaving an element costs what that element declares, never
// what is already in scope, so a page costs time in line with its size.
#pragma once

#include "markup_text.h"

#include <win/sax.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

enum NamespaceKind {
  kKindXps = 0,
  kKindCompatibility = 1,
  kKindIgnorable = 2,
  kKindPreserveAttributes = 3,
  kKindPreserveElements = 4,
  kKindProcessContent = 5,
  kKindKey = 7,
  kKindOther = 8,
};

inline constexpr char16_t kXpsNamespace[] = u"http://schemas.microsoft.com/xps/2005/06";
inline constexpr char16_t kKeyNamespace[] = u"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key";
inline constexpr char16_t kCompatibilityNamespace[] = u"http://schemas.openxmlformats.org/markup-compatibility/2006";

bool IsUnderstoodNamespace(std::u16string_view uri);

class NamespaceTable {
 public:
  // Records the declarations and markup-compatibility attributes of an
  // element that opens one level deeper; E_FAIL for a compatibility
  // attribute that breaks the rules (the level is entered all the same, so
  // LeaveElement stays paired).
  HRESULT EnterElement(ISAXAttributes* attributes);
  // Enters a level without recording anything (inside a dropped subtree).
  void EnterSkipped() { frames_.emplace_back(); }
  // Drops what the closing element declared.
  void LeaveElement();

  // The kind of a prefix ("" for the default namespace); kKindOther when
  // nothing declares it.
  int KindOf(std::u16string_view prefix) const;
  const std::u16string* UriOf(std::u16string_view prefix) const;
  bool AnyDeclarationOfKind(int kind) const;
  // Whether a ProcessContent entry in scope names the element.
  bool ProcessesContentOf(const std::u16string& prefix, const std::u16string& localName) const;

  // Work done since construction, in records touched: a page's cost.
  unsigned long long Operations() const { return operations_; }

 private:
  // What one element added, so that leaving it undoes exactly that.
  struct Frame {
    std::vector<std::u16string> prefixes;         // declared here
    std::vector<std::u16string> ignorableUris;    // made ignorable here
    std::vector<std::u16string> processContents;  // ProcessContent entries here
  };
  // A declaration keeps its URI's kind, which every element of the prefix
  // asks for.
  struct Declaration {
    std::u16string uri;
    int kind;
  };
  void Declare(std::u16string_view prefix, std::u16string_view uri, Frame* frame);
  HRESULT EnterCompatibility(Frame* entered);
  HRESULT AddCompatibilityEntries(const std::u16string& local, const std::u16string& value,
                                  const std::vector<std::u16string>& ignorablePrefixes, Frame* frame);

  // Each prefix's declarations in scope, innermost last.
  std::unordered_map<std::u16string, std::vector<Declaration>, TextHash, std::equal_to<>> declarations_;
  // Declarations in scope by understood kind (XPS, key, compatibility).
  int declaredXps_ = 0, declaredKey_ = 0;
  // URIs that an Ignorable attribute in scope lists, with how many list it.
  std::unordered_map<std::u16string, int, TextHash, std::equal_to<>> ignorable_;
  std::unordered_map<std::u16string, int> processContent_;
  std::vector<Frame> frames_;
  // The element's prefixed attributes (qualified name, value), lent by
  // its attribute list while it is entered.
  std::vector<std::pair<std::u16string_view, std::u16string_view>> prefixed_;
  unsigned long long operations_ = 0;
};

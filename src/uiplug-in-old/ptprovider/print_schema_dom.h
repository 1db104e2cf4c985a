// The plug-in's one window onto PrintTicket and PrintCapabilities XML: an
// attached DOM document with the PrintSchema operations the capabilities
// builder and the two converters need. No prefix is ever assumed: every
// namespace is found by its URI in the document, and one that the document
// does not bind yet gets a generated prefix (ns0000, ns0001, ...) declared
// on the root.
//
// Strings handed out are new BSTRs that the caller frees; elements handed
// out carry one reference that the caller releases. Lookups that find
// nothing answer S_FALSE.
#pragma once

#include <win/comptr.h>
#include <win/prcomoem.h>
#include <win/xml.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class PrintSchemaDom {
 public:
  PrintSchemaDom() = default;
  PrintSchemaDom(const PrintSchemaDom&) = delete;
  PrintSchemaDom& operator=(const PrintSchemaDom&) = delete;
  virtual ~PrintSchemaDom();

  // The namespace manager comes from the core helper, as every MSXML object
  // the plug-in uses on the core's behalf.
  HRESULT Attach(IXMLDOMDocument2* document, IPrintCoreHelper* helper);
  // The same for a document just loaded from `text`: where the text shows
  // every namespace declared on the root, the document is not walked to
  // find that out.
  HRESULT Attach(IXMLDOMDocument2* document, IPrintCoreHelper* helper, std::u16string_view text);
  void Detach();

  IXMLDOMDocument2* Document() const { return document_.Get(); }
  IXMLDOMElement* DocumentElement() const { return root_.Get(); }

  // Names and prefixes.
  HRESULT GetQualifiedName(IXMLDOMNode* context, LPCWSTR uri, LPCWSTR localName, BSTR* qualifiedName);
  HRESULT FindPrefixForUri(IXMLDOMNode* context, LPCWSTR uri, BSTR* prefix);
  HRESULT DeclareNamespacePrefix(IXMLDOMNode* context, LPCWSTR uri, BSTR* prefix);
  // S_FALSE, with a null URI, when the text's prefix is not bound.
  HRESULT GetPrefixUri(IXMLDOMNode* context, LPCWSTR qnameText, BSTR* uri);
  static HRESULT GetLocalPart(LPCWSTR qnameText, BSTR* localName);
  // The URI is null when the name's prefix is not bound, so that it can
  // never match a lookup.
  HRESULT GetNameAttribute(IXMLDOMElement* element, BSTR* uri, BSTR* localName);
  HRESULT ResolveQNameText(IXMLDOMElement* element, LPCWSTR attributeName, BSTR* uri, BSTR* localName);

  // Creating. Every created element is a framework element; `created` may
  // be null where the caller does not need the element.
  HRESULT CreateElement(IXMLDOMNode* parent, LPCWSTR localName, IXMLDOMElement** created);
  HRESULT SetAttribute(IXMLDOMElement* element, LPCWSTR qualifiedName, LPCWSTR uri, LPCWSTR text);
  HRESULT CreateNamedElement(IXMLDOMNode* parent, LPCWSTR localName, LPCWSTR nameUri, LPCWSTR nameLocal,
                             bool constrained, IXMLDOMElement** created);
  HRESULT CreateValue(IXMLDOMNode* parent, LPCWSTR xsdType, IXMLDOMElement** created);
  HRESULT CreateValueWithText(IXMLDOMNode* parent, LPCWSTR xsdType, LPCWSTR valueUri, LPCWSTR text,
                              IXMLDOMElement** created = nullptr);
  HRESULT CreateProperty(IXMLDOMNode* parent, LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType, LPCWSTR valueUri,
                         LPCWSTR text, IXMLDOMElement** created = nullptr);
  HRESULT CreateScoredProperty(IXMLDOMNode* parent, LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType, LPCWSTR text,
                               IXMLDOMElement** created = nullptr);
  HRESULT CreateScoredPropertyRef(IXMLDOMNode* parent, LPCWSTR uri, LPCWSTR name, LPCWSTR parameterUri,
                                  LPCWSTR parameterName, IXMLDOMElement** created = nullptr);
  HRESULT CreateFeature(IXMLDOMElement* parent, LPCWSTR uri, LPCWSTR name, IXMLDOMElement** created);
  HRESULT CreateFeatureWithDisplayName(IXMLDOMElement* parent, LPCWSTR uri, LPCWSTR name, LPCWSTR displayText,
                                       IXMLDOMElement** created);
  HRESULT CreatePickOneFeature(IXMLDOMElement* parent, LPCWSTR uri, LPCWSTR name, LPCWSTR displayText,
                               IXMLDOMElement** created);
  HRESULT CreateOption(IXMLDOMElement* feature, LPCWSTR uri, LPCWSTR name, LPCWSTR displayText,
                       IXMLDOMElement** created);
  HRESULT CreateParameterDef(LPCWSTR uri, LPCWSTR name, IXMLDOMElement** created);
  HRESULT CreateParameterInit(LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType, LPCWSTR text,
                              IXMLDOMElement** created = nullptr);
  HRESULT RemoveRootChild(IXMLDOMNode* element);
  // Sets the text of the typed Value of the parent's `elementName`
  // ("Property" or "ScoredProperty") of that name, adding the element or
  // the Value where the parent has none.
  HRESULT SetChildValue(IXMLDOMElement* parent, LPCWSTR elementName, LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType,
                        LPCWSTR text);

  // Finding and reading. The root's named children are looked up in an
  // index that follows every change made through this object; a child
  // found there that was since removed or renamed directly in the DOM is
  // noticed, but one added or given a name there is not seen until the
  // root next changes through this object.
  HRESULT FindNamedChild(IXMLDOMNode* parent, LPCWSTR localName, LPCWSTR nameUri, LPCWSTR nameLocal,
                         IXMLDOMElement** found);
  HRESULT FindFeature(IXMLDOMElement* parent, LPCWSTR uri, LPCWSTR name, IXMLDOMElement** found);
  HRESULT FindChildElement(IXMLDOMNode* parent, LPCWSTR localName, IXMLDOMElement** found);
  HRESULT ReadTypedValue(IXMLDOMElement* element, LPCWSTR xsiTypeName, LPCWSTR xsdType, IXMLDOMElement** value);
  HRESULT GetValueText(IXMLDOMElement* element, LPCWSTR xsiTypeName, LPCWSTR xsdType, BSTR* text);
  HRESULT GetParameterInitValue(LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType, BSTR* text);
  HRESULT GetScoredPropertyValue(IXMLDOMElement* option, LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType, BSTR* text);
  // An option without a name gives S_OK with both name parts null.
  HRESULT GetSelectedOption(IXMLDOMElement* parent, LPCWSTR featureUri, LPCWSTR featureName, BSTR* optionUri,
                            BSTR* optionLocal, IXMLDOMElement** feature = nullptr, IXMLDOMElement** option = nullptr);

  // The qualified name of xsi:type in the context's scope, always with a
  // prefix, since an unprefixed attribute is in no namespace.
  HRESULT GetXsiTypeName(IXMLDOMNode* context, BSTR* qualifiedName);

  // Makes `prefix` the root's one prefix of `uri`, for readers that look
  // for a namespace under a fixed prefix: a namespace the root binds to the
  // prefix moves to a generated one, the root's other prefixes of `uri`
  // (the default namespace too) give way, and every element and attribute
  // name and QName value (name, constrained, xsi:type, the text of a QName
  // Value) that used a moved prefix follows. Declarations below the root
  // are left as they are.
  HRESULT ClaimPrefix(LPCWSTR prefix, LPCWSTR uri);

 private:
  struct PrefixMove {
    std::u16string from;
    std::u16string uri;
    std::u16string to;
  };
  // S_FALSE, with an empty URI, when the prefix is not bound.
  HRESULT UriOfPrefix(IXMLDOMNode* context, const std::u16string& prefix, std::u16string* uri);
  bool RenamedQName(IXMLDOMElement* element, const std::u16string& text, const PrefixMove& move,
                    std::u16string* renamed);
  HRESULT RenameQNameValues(IXMLDOMElement* element, const PrefixMove& move);
  HRESULT RenameAttributes(IXMLDOMElement* element, const PrefixMove& move);
  HRESULT RenameElement(IXMLDOMElement* element, const PrefixMove& move);
  HRESULT MovePrefix(const PrefixMove& move);
  bool Attached() const { return root_ && namespaces_; }
  HRESULT FindPrefixIn(IXMLDOMNode* context, LPCWSTR uri, BSTR* prefix);
  HRESULT IsPrefixBound(IXMLDOMNode* context, LPCWSTR prefix);
  HRESULT CreateDisplayName(IXMLDOMElement* parent, LPCWSTR displayText);
  // A named element holding one typed Value.
  HRESULT CreateTypedChild(IXMLDOMNode* parent, LPCWSTR elementName, LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType,
                           LPCWSTR valueUri, LPCWSTR text, IXMLDOMElement** created);
  HRESULT RemoveRootNamesake(LPCWSTR localName, LPCWSTR uri, LPCWSTR name);
  // Whether any element below the root declares a namespace; S_FALSE when
  // none does.
  HRESULT FindDeclarationsBelowRoot();
  // True only when no element in the text but the first declares a
  // namespace; false too where the text does not show it plainly.
  static bool OnlyRootDeclaresIn(std::u16string_view text);
  HRESULT AttachTo(IXMLDOMDocument2* document, IPrintCoreHelper* helper, const std::u16string_view* text);
  // The namespace manager walks the context's ancestors on every lookup,
  // and the builders ask for the same few namespaces for every element they
  // make. While only the root declares namespaces, every element sees the
  // root's bindings, so an answer found once holds for the whole document.
  struct Binding {
    std::u16string prefix;
    std::u16string uri;
  };
  // The manager's answers kept each way: the prefix it gives for a
  // namespace, the namespace it gives for a prefix.
  const Binding* PrefixKnownFor(std::u16string_view uri) const;
  const Binding* UriKnownFor(std::u16string_view prefix) const;
  void Remember(std::vector<Binding>& answers, std::u16string_view prefix, std::u16string_view uri);

  // A ticket's root holds every feature and parameter, and the writers ask
  // for a namesake before each one they add: searched sibling by sibling,
  // writing a ticket took time in the square of its features. The index
  // holds the root's framework children that have a resolvable name, by
  // element name and resolved name, each name's elements in document order.
  bool HasName(IXMLDOMElement* element, LPCWSTR nameUri, LPCWSTR nameLocal);
  HRESULT SearchNamedChild(IXMLDOMNode* parent, LPCWSTR localName, LPCWSTR nameUri, LPCWSTR nameLocal,
                           IXMLDOMElement** found);
  HRESULT IndexRoot();
  void IndexRootChild(IXMLDOMElement* element, std::u16string_view localName, const std::u16string& nameText);
  HRESULT FindRootChild(LPCWSTR localName, LPCWSTR nameUri, LPCWSTR nameLocal, IXMLDOMElement** found);
  // Adds an element just appended to the root under the name it was given.
  void IndexAppendedRootChild(IXMLDOMElement* element, LPCWSTR localName, BSTR nameText);
  // Before a child of `parent` is removed: the index lets go of it, or is
  // dropped when the element might be indexed under another wrapper.
  void ForgetChild(IXMLDOMNode* parent, IXMLDOMNode* element);
  void ForgetRootIndex();
  // SetAttribute without the index's bookkeeping, for elements this object
  // has just made.
  HRESULT WriteAttribute(IXMLDOMElement* element, LPCWSTR qualifiedName, LPCWSTR uri, LPCWSTR text);
  // Whether `node` might be the root through a wrapper other than root_.
  static bool IsTopElement(IXMLDOMNode* node);

  ComPtr<IXMLDOMDocument2> document_;
  ComPtr<IXMLDOMElement> root_;
  ComPtr<IMXNamespaceManager> namespaces_;
  UINT32 prefixCounter_ = 0;
  bool rootDeclaresAll_ = false;
  std::vector<Binding> prefixOfUri_;
  std::vector<Binding> uriOfPrefix_;
  bool rootIndexed_ = false;
  // A named child whose prefix is bound nowhere matches no lookup until a
  // declaration binds it.
  bool rootHasUnboundNames_ = false;
  std::unordered_map<std::u16string, std::vector<ComPtr<IXMLDOMElement>>> rootChildren_;
};

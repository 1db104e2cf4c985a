// Streams a page's mark-up (or a remote resource dictionary it names) into
// the normalised form the later filters rely on: every element in the XPS
// namespace without a prefix, only the XPS default namespace and the key
// namespace as "x", markup compatibility resolved, remote dictionaries
// copied in, resource URIs absolute, the target size on the FixedPage and
// the content inside the layout Canvas elements.
#pragma once

#include "layout_transforms.h"
#include "namespace_table.h"

#include <buffered_stream_writer.h>
#include <com_object_base.h>
#include <job_records.h>

#include <win/sax.h>
#include <win/xpsparts.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FixedPageSaxHandler : public ComObjectBase<ISAXContentHandler> {
 public:
  enum Mode { kPageMode = 0, kDictionaryMode = 1 };

  // Page mode needs the page's Canvas stack, job and record; a dictionary
  // needs none.
  FixedPageSaxHandler(BufferedStreamWriter* writer, IFixedPage* page, CanvasStack* canvases, const JobProperty* job,
                      const PageProperty* record, int mode);

  // The folder of the part being parsed, ending in "/".
  void SetBaseFolder(const std::u16string& folder) { baseFolder_ = folder; }
  // Set once the root element has been written.
  bool RootSeen() const { return rootSeen_; }
  // The namespace table's work so far (see NamespaceTable::Operations).
  unsigned long long NamespaceOperations() const { return namespaces_.Operations(); }

  STDMETHODIMP putDocumentLocator(ISAXLocator*) override { return S_OK; }
  STDMETHODIMP startDocument() override { return S_OK; }
  STDMETHODIMP endDocument() override;
  STDMETHODIMP startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP endPrefixMapping(const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP startElement(const WCHAR* namespaceUri, int namespaceLength, const WCHAR* localName, int localLength,
                            const WCHAR* qName, int qNameLength, ISAXAttributes* attributes) override;
  STDMETHODIMP endElement(const WCHAR* namespaceUri, int namespaceLength, const WCHAR* localName, int localLength,
                          const WCHAR* qName, int qNameLength) override;
  STDMETHODIMP characters(const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP skippedEntity(const WCHAR*, int) override { return S_OK; }

  // Lent by the reader's attribute list for as long as startElement runs.
  struct Attribute {
    std::u16string_view qName, value;
    size_t colon = std::u16string_view::npos;
    // "" when the name has no prefix.
    std::u16string_view Prefix() const { return colon == std::u16string_view::npos ? u"" : qName.substr(0, colon); }
    std::u16string_view LocalName() const {
      return colon == std::u16string_view::npos ? qName : qName.substr(colon + 1);
    }
  };

 private:
  // One open AlternateContent; nested ones stack.
  struct Compat {
    bool selected = false;
    bool expected = true;  // directly inside AlternateContent
    bool choiceSeen = false;
    bool fallbackSeen = false;
  };

  HRESULT StartCompatibility(std::u16string_view localName, const std::vector<Attribute>& attributes);
  HRESULT ValidateCompatibilityAttributes(const std::vector<Attribute>& attributes, bool isChoice);
  HRESULT StartIgnorable(std::u16string_view prefix, std::u16string_view localName,
                         const std::vector<Attribute>& attributes);
  HRESULT StartXps(std::u16string_view localName, const std::vector<Attribute>& attributes);
  HRESULT WriteRootDeclarations(const std::vector<Attribute>& attributes);
  HRESULT WriteAttribute(std::u16string_view element, const Attribute& a, bool isRoot);
  HRESULT WriteRootAttribute(const Attribute& a);
  HRESULT WriteResolvedValue(const Attribute& a);
  HRESULT EndPageStartTag();
  HRESULT EndXps(std::u16string_view localName);
  HRESULT ProcessRemoteDictionary(const std::u16string& source);
  HRESULT Resolve(std::u16string_view value, std::u16string* out);
  HRESULT RequireResource(const std::u16string& uri);
  // Resolves a FontUri or a plain ImageSource and requires its part, once
  // for each text the page writes.
  HRESULT ResolveRequired(std::u16string_view value, std::u16string* out);
  HRESULT Write(std::u16string_view text);
  // Writes `open`, `name` and `close` as one text: "<Path", "</Path>".
  HRESULT WriteTag(std::u16string_view open, std::u16string_view name, std::u16string_view close);
  // Writes ` name="value"` with the value escaped.
  HRESULT WriteAttributeText(std::u16string_view name, std::u16string_view value);
  HRESULT Fail(const char* why);

  std::u16string baseFolder_;
  // Reused for every attribute written, so that a page's attributes do
  // not each build strings of their own.
  std::u16string attributeText_;
  std::u16string tagText_;
  std::vector<Attribute> attributes_;
  // A glyph page names its font on every run: the values resolved and
  // found among the page's resources so far, by the text written, and the
  // part names found (two texts may name one part).
  std::unordered_map<std::u16string, std::u16string, TextHash, std::equal_to<>> resolvedUris_;
  std::unordered_set<std::u16string, TextHash, std::equal_to<>> foundResources_;
  bool rootSeen_ = false;
  NamespaceTable namespaces_;
  std::vector<Compat> compat_;
  int skipDepth_ = 0;
  BufferedStreamWriter* writer_;
  bool output_ = true;
  bool inlining_ = false;
  IFixedPage* page_;
  bool resourcesCanvas_ = false;
  int openXps_ = 0;  // XPS elements written and not yet closed
  int mode_;
  CanvasStack* canvases_;
  const JobProperty* job_;
  const PageProperty* record_;
  double sourceHeight_ = 0, sourceWidth_ = 0;
  double contentBox_[4] = {};
  bool hasContentBox_ = false;
  double bleedBox_[4] = {};
  bool hasBleedBox_ = false;
};

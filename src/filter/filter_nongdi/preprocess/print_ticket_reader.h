// Reads settings out of a merged PrintTicket by XPath: the selected option
// of a feature, the value of a scored property of that option, the value
// of a parameter; and per-feature readers that turn the answers into the
// numbers of the job and page records through the driver's vocabulary.
//
// The prefixes of the framework, keyword, XML Schema and private
// namespaces are taken from the ticket's own declarations on its root: a
// host or a merge may give the driver's namespace another prefix than the
// one the plug-in writes. Option names are compared by keyword only.
#pragma once

#include <heap_string.h>
#include <job_records.h>

#include <keyword_table.h>

#include <win/comptr.h>
#include <win/xmldom.h>

#include <initializer_list>
#include <string>
#include <unordered_map>

// A query that selects nothing.
inline constexpr HRESULT E_TICKET_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// True for a read that failed for another reason than the ticket not
// carrying the feature: the callers treat an absent feature as success.
inline bool TicketReadFailed(HRESULT hr) { return FAILED(hr) && hr != E_TICKET_NOT_FOUND; }

// Parses a decimal integer: leading blanks, a sign and the leading digits;
// text without digits gives 0, values beyond 32 bits saturate.
INT32 ParseTicketInteger(LPCWSTR text);

// "#AARRGGBB" gives 0xRRGGBB. Anything else (another length, a character
// that is not a hexadecimal digit) is refused and leaves the colour.
bool ParseColor(LPCWSTR text, UINT32* color);

// Builds one XPath query from the ticket's framework prefix. Every failure
// is thrown as CXDException.
class XPathQuery {
 public:
  explicit XPathQuery(LPCWSTR frameworkPrefix);
  XPathQuery(const XPathQuery&) = delete;
  XPathQuery& operator=(const XPathQuery&) = delete;
  ~XPathQuery();

  void Feature(LPCWSTR prefix, LPCWSTR name);
  void ScoredProperty(LPCWSTR prefix, LPCWSTR name);
  void ParameterInit(LPCWSTR prefix, LPCWSTR name);
  // The option element of the query so far, or the value of its
  // OptionName scored property.
  void Option(LPCWSTR keywordPrefix);
  BSTR Text() const { return text_.Get(); }

 private:
  void Append(LPCWSTR text);
  void RequireFramework() const;

  ComBstr frameworkPrefix_;
  ComBstr text_;
};

struct FitToPageSetting {
  INT32 on;
  INT32 paperIndex;  // position in the paper-size run, 46 when none
  INT32 widthMicrons;
  INT32 heightMicrons;
};

struct ResolutionSetting {
  INT32 x;
  INT32 y;
  INT32 level;
};

// What one ticket document answered, kept for the next reader of the same
// document: the pages of a job without tickets of their own share one
// merged ticket, and its queries give every page the same answers. A
// reader of another document starts the store afresh. The document is held,
// so that no later ticket can take its address while the answers last.
class TicketAnswers {
 public:
  TicketAnswers() = default;
  TicketAnswers(const TicketAnswers&) = delete;
  TicketAnswers& operator=(const TicketAnswers&) = delete;

  void Clear();

 private:
  friend class PrintTicketReader;
  struct Answer {
    HRESULT hr;
    std::u16string text;
  };

  ComPtr<IXMLDOMDocument2> document_;
  std::u16string prefixes_[5];
  std::unordered_map<std::u16string, Answer> answers_;
};

class PrintTicketReader {
 public:
  // Binds to the ticket and learns its prefixes. Throws CXDException: a
  // missing document gives E_UNEXPECTED, a ticket without a PrintTicket
  // root or without a prefix for the framework namespace E_FAIL.
  // With `answers`, the answers the store holds for this document are
  // given without querying it again, and new ones are added to it.
  explicit PrintTicketReader(IXMLDOMDocument2* document, TicketAnswers* answers = nullptr);
  PrintTicketReader(const PrintTicketReader&) = delete;
  PrintTicketReader& operator=(const PrintTicketReader&) = delete;
  virtual ~PrintTicketReader();

  // The prefixes with their colon; empty when the ticket does not declare
  // the namespace.
  LPCWSTR PskPrefix() const { return pskPrefix.Get(); }
  LPCWSTR PrivatePrefix() const { return privatePrefix.Get(); }
  LPCWSTR PsfPrefix() const { return psfPrefix.Get(); }
  LPCWSTR XsdPrefix() const { return xsdPrefix.Get(); }
  LPCWSTR XsiPrefix() const { return xsiPrefix.Get(); }

  // The query operations. Nothing selected gives E_TICKET_NOT_FOUND, and
  // so does an empty prefix, which names a namespace the ticket does not
  // declare; null names give E_INVALIDARG, null outputs E_POINTER.
  HRESULT GetFeatureOption(LPCWSTR feature, LPCWSTR prefix, HeapStringW* text);
  HRESULT GetNestedFeatureOption(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR sub, LPCWSTR subPrefix,
                                 HeapStringW* text);
  HRESULT GetScoredPropertyText(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR property, LPCWSTR propertyPrefix,
                                HeapStringW* text);
  HRESULT GetScoredPropertyInt(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR property, LPCWSTR propertyPrefix,
                               INT32* value);
  HRESULT GetNestedScoredPropertyText(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR sub, LPCWSTR subPrefix,
                                      LPCWSTR property, LPCWSTR propertyPrefix, HeapStringW* text);
  HRESULT GetNestedScoredPropertyInt(LPCWSTR feature, LPCWSTR featurePrefix, LPCWSTR sub, LPCWSTR subPrefix,
                                     LPCWSTR property, LPCWSTR propertyPrefix, INT32* value);
  HRESULT GetParameterInitText(LPCWSTR name, LPCWSTR prefix, HeapStringW* text);
  // The parameter as a decimal integer.
  HRESULT GetParameterInitInt(LPCWSTR name, LPCWSTR prefix, INT32* value);

  // Removes the first occurrence of the keyword prefix from the text, or
  // when it has none the first occurrence of the private prefix.
  void StripPrefix(HeapStringW* text) const;

  // Per-feature readers; each returns the result of its last query.
  HRESULT ReadMediaSize(INT32* paperIndex, INT32* widthMicrons, INT32* heightMicrons);
  HRESULT ReadInputBin(INT32* bin);
  HRESULT ReadMediaType(INT32* mediaType);
  HRESULT ReadOrientation(INT32* portrait);
  // 2 poster, 1 booklet, 0 anything else (also on failure).
  HRESULT ReadLayoutType(INT32* layoutType);
  // 0 one-sided, 1 long edge, 2 short edge; a poster job is one-sided and
  // a booklet job short-edge.
  HRESULT ReadDuplex(INT32* duplex);
  HRESULT ReadPagesPerSheet(INT32* pagesPerSheet);
  // Position in the binding run (0 when none) and, for a binding, the
  // gutter in microns.
  HRESULT ReadBinding(INT32* binding, INT32* gutterMicrons);
  HRESULT ReadCoverPage(HeapStringW* on, HeapStringW* source, HeapStringW* mediaType);
  HRESULT ReadFitToPage(FitToPageSetting* fit);
  HRESULT ReadPortraitDirection(INT32* reversed);
  HRESULT ReadLandscapeDirection(INT32* reversed);
  HRESULT ReadLongEdgeFeed(INT32* on);
  HRESULT ReadResolution(ResolutionSetting* resolution);
  HRESULT ReadNUpSettings(JobProperty* job);
  HRESULT ReadBookletSettings(JobProperty* job);
  HRESULT ReadPosterSettings(PageProperty* page);

 private:
  HRESULT SelectOne(BSTR query, IXMLDOMNode** node);
  HRESULT ValueText(IXMLDOMNode* node, HeapStringW* text);
  HRESULT ReadPrefix(IXMLDOMNode* root, LPCWSTR uri, HeapStringW* prefix);
  void SetSelectionNamespace(LPCWSTR prefix);
  // Runs the query unless the store has its answer; only answers that
  // depend on the document alone (found, or not there) are kept.
  template <class Query>
  HRESULT Answered(char16_t kind, std::initializer_list<LPCWSTR> names, HeapStringW* text, Query query);
  HRESULT NestedOption(LPCWSTR feature, LPCWSTR sub, INT32 unmatched, const KeywordRun& run, INT32* out);

  ComPtr<IXMLDOMDocument2> document;
  TicketAnswers* answers_ = nullptr;
  HeapStringW rootName;
  HeapStringW xsdPrefix;
  HeapStringW xsiPrefix;
  HeapStringW psfPrefix;
  HeapStringW pskPrefix;
  HeapStringW privatePrefix;
};

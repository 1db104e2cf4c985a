/*
 * Feeds a caller's byte source to libxml2's push parser in chunks and ends with either a document
 * the caller owns or a failure with code, reason and position. RunParse routes the library's
 * messages and RunCapturedParse does the work. SAX handlers call EnterElement and LeaveElement
 * around elements and can end the parse through StopParse. What they share with the feeding loop
 * is a ParseState hung on the parser context, so they may run only while it is attached. The rest
 * are byte sources, ampersand decoding and COM error reporting.
 */
#include "xml/xml_parse.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include "strings/unicode.h"

#include <win/comptr.h>
#include <win/errorinfo.h>

#include <libxml/xmlerror.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace winplat::xml {
namespace {

// What a parse keeps beside libxml2's context, reached through _private.
struct ParseState {
  int depth = 0;
  int maxDepth = kMaxElementDepth;
  // S_OK means that no handler has stopped the parse. The first stop sets it and later ones do not
  // replace it.
  HRESULT stopCode = S_OK;
  std::string stopReason;
};

// Set only while RunCapturedParse is feeding the parser; before and after that `_private` is null.
ParseState* StateOf(xmlParserCtxtPtr context) { return static_cast<ParseState*>(context->_private); }

// As the parser's structured handler this keeps its errors away from the thread's handlers. They
// can still be read from the context's lastError, where RecordLibraryError finds them.
void IgnoreError(void*, xmlErrorPtr) {}

// libxml2 reports some failures (an encoding it has no converter for, an
// allocation) through its thread's global handlers, which print to
// standard error by default. While a parse runs they land here instead,
// and the first becomes the failure's reason when the parse gives none.
struct LibraryMessages {
  std::string first;
};

void KeepStructured(void* data, xmlErrorPtr error) {
  auto* kept = static_cast<LibraryMessages*>(data);
  if (kept && kept->first.empty() && error && error->message) kept->first = error->message;
}

void KeepGeneric(void* data, const char* format, ...) {
  auto* kept = static_cast<LibraryMessages*>(data);
  if (!kept || !kept->first.empty() || !format) return;
  // A longer message is cut off at 511 characters; vsnprintf still ends it with a zero.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  kept->first = text;
}

// Routes the thread's libxml2 messages for the life of one parse.
class MessageCapture {
 public:
  // The initialisers save the thread's four handler values before the body replaces them, and the
  // destructor puts them back. Captures nested on one thread therefore unwind correctly.
  explicit MessageCapture(LibraryMessages* into)
      : genericContext_(xmlGenericErrorContext),
        generic_(xmlGenericError),
        structuredContext_(xmlStructuredErrorContext),
        structured_(xmlStructuredError) {
    xmlSetGenericErrorFunc(into, KeepGeneric);
    xmlSetStructuredErrorFunc(into, KeepStructured);
  }
  ~MessageCapture() {
    xmlSetGenericErrorFunc(genericContext_, generic_);
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
  }
  // A copy would restore the saved handlers a second time, at the wrong moment.
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

 private:
  void* genericContext_;
  xmlGenericErrorFunc generic_;
  void* structuredContext_;
  xmlStructuredErrorFunc structured_;
};

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Serves for both the internal and the external subset, as either means that the document has a
// type declaration. The cast holds only if the job gives no userData: libxml2 then passes its own
// context as the first argument.
void TreeInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  RefuseDoctype(static_cast<xmlParserCtxtPtr>(ctx));
}

void TreeStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nbNamespaces,
                      const xmlChar** namespaces, int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
  auto context = static_cast<xmlParserCtxtPtr>(ctx);
  // A refused element must not reach the tree builder, so the check comes before the call.
  if (!EnterElement(context)) return;
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
}

void TreeEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  LeaveElement(static_cast<xmlParserCtxtPtr>(ctx));
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

xmlEntityPtr NoEntity(void*, const xmlChar*) { return nullptr; }

constexpr ULONG kChunk = 64 * 1024;

void RecordLibraryError(xmlParserCtxtPtr context, ParseFailure* failure) {
  failure->code = kXmlParseError;
  const xmlError* error = &context->lastError;
  if (error->message) {
    failure->reason = error->message;
    while (!failure->reason.empty() && (failure->reason.back() == '\n' || failure->reason.back() == ' '))
      failure->reason.pop_back();
  } else {
    // RunParse compares against this exact text to decide whether a captured library message may
    // take its place, so the two must be changed together.
    failure->reason = "the document is not well-formed XML";
  }
  failure->line = error->line;
  // For parser errors libxml2 stores the column in int2.
  failure->column = error->int2;
}

}  // namespace

// The stream is borrowed, not referenced, so it must outlive the source. A short read's S_FALSE
// becomes S_OK, and the end of input is told only by a count of 0.
ByteSource StreamSource(ISequentialStream* stream) {
  return [stream](char* buffer, ULONG size, ULONG* read) -> HRESULT {
    *read = 0;
    HRESULT hr = stream->Read(buffer, size, read);
    if (FAILED(hr)) return hr;
    // The count is later used as the length of valid data in the buffer, so a stream that claims
    // more than it was offered must be refused.
    if (*read > size) return E_UNEXPECTED;
    return S_OK;
  };
}

// The bytes are borrowed and must outlive the source. The offset lives in the lambda, so each call
// goes on where the last one ended and gives 0 once all is read.
ByteSource MemorySource(std::string_view bytes) {
  return [bytes, offset = size_t{0}](char* buffer, ULONG size, ULONG* read) mutable -> HRESULT {
    size_t n = std::min<size_t>(size, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, n);
    offset += n;
    *read = static_cast<ULONG>(n);
    return S_OK;
  };
}

// The result is a view of either `value` or `scratch`, so it holds only while both live unchanged.
// In "a&#38;b" the match is at 1: "a" and "&" are appended, copying resumes at 6, and the result
// is "a&b".
std::string_view DecodeAmpersands(std::string_view value, std::string* scratch) {
  constexpr std::string_view kEscaped = "&#38;";
  // Most values have no ampersand at all; find() is a memchr.
  size_t at = value.find('&');
  if (at == std::string_view::npos) return value;
  scratch->clear();
  size_t copied = 0;
  for (; at != std::string_view::npos; at = value.find('&', at + 1)) {
    if (value.compare(at, kEscaped.size(), kEscaped) != 0) continue;
    scratch->append(value.data() + copied, at - copied);
    scratch->push_back('&');
    copied = at + kEscaped.size();
    // The loop searches from at + 1, which is the first character after the escape. Decoded output
    // is not scanned again, so "&#38;#38;" becomes "&#38;" and no further.
    at = copied - 1;
  }
  scratch->append(value.data() + copied, value.size() - copied);
  return *scratch;
}

// With entity replacement off, libxml2 can leave an escaped ampersand in a namespace name as a
// character reference. This puts the plain character back throughout the finished tree.
void DecodeNamespaceAmpersands(xmlDocPtr doc) {
  if (!doc) return;
  // Iterative, since a document may be as deep as the parse allows.
  for (xmlNodePtr n = doc->children; n;) {
    if (n->type == XML_ELEMENT_NODE) {
      for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
        if (!ns->href || !xmlStrstr(ns->href, BAD_CAST "&#38;")) continue;
        std::string decoded;
        std::string_view text = DecodeAmpersands(reinterpret_cast<const char*>(ns->href), &decoded);
        xmlChar* copy = xmlStrndup(reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
        if (!copy) continue;
        // The old name is freed only once its copy exists; if memory runs out it simply stays. The
        // copy comes from libxml2's allocator because xmlFreeDoc will free it.
        xmlFree(const_cast<xmlChar*>(ns->href));
        ns->href = copy;
      }
    }
    // Only elements are descended into. The child of an entity reference is the entity's
    // declaration, which is not part of this subtree.
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n && !n->next && n->parent && n->parent != reinterpret_cast<xmlNodePtr>(doc)) n = n->parent;
    // After climbing, `n` has a next sibling or is the last top-level node, whose null link ends
    // the walk.
    n = n ? n->next : nullptr;
  }
}

void RefuseDoctype(xmlParserCtxtPtr context) {
  StopParse(context, kXmlParseError, "a document type declaration is not allowed");
}

// The first reason is kept, since a later one is likely to follow from it. It is copied before the
// parser is touched because EnterElement may pass lastError's message, which belongs to the
// context.
void StopParse(xmlParserCtxtPtr context, HRESULT hr, const char* reason) {
  ParseState* state = StateOf(context);
  if (state && state->stopCode == S_OK) {
    state->stopCode = hr;
    state->stopReason = reason;
    while (!state->stopReason.empty() && (state->stopReason.back() == '\n' || state->stopReason.back() == ' '))
      state->stopReason.pop_back();
  }
  xmlStopParser(context);
}

// A caller that gets false must drop the element, since the parse has been stopped.
bool EnterElement(xmlParserCtxtPtr context) {
  ParseState* state = StateOf(context);
  // libxml2 goes on after a namespace error; nothing of such an element
  // may reach a handler.
  if (!context->nsWellFormed) {
    StopParse(context, kXmlParseError,
              context->lastError.message ? context->lastError.message : "a prefix is not declared");
    return false;
  }
  // The limit itself is allowed: with maxDepth 2 the third nested element makes the depth 3 and
  // stops the parse.
  if (++state->depth > state->maxDepth) {
    StopParse(context, kXmlParseError, "elements are nested too deeply");
    return false;
  }
  return true;
}

// Must be called once for each element end; a missed call would make siblings count as nesting.
void LeaveElement(xmlParserCtxtPtr context) { --StateOf(context)->depth; }

xmlSAXHandler TreeBuilderHandler() {
  xmlSAXHandler sax{};
  // Fills in libxml2's own tree-building handlers, so it must come before the replacements below,
  // which it would overwrite.
  xmlSAXVersion(&sax, 2);
  sax.internalSubset = TreeInternalSubset;
  sax.externalSubset = TreeInternalSubset;
  sax.startElementNs = TreeStartElement;
  sax.endElementNs = TreeEndElement;
  sax.resolveEntity = nullptr;
  return sax;
}

// The parse itself, with libxml2's messages already routed.
HRESULT RunCapturedParse(ParseJob& job, ParseFailure* failure, xmlDocPtr* document);

HRESULT RunParse(ParseJob& job, ParseFailure* failure, xmlDocPtr* document) {
  LibraryMessages messages;
  // Declared after `messages`, so it is destroyed first and the thread's handlers never point at a
  // dead object.
  MessageCapture capture(&messages);
  HRESULT hr = RunCapturedParse(job, failure, document);
  // A captured message fills in only where the parse has no reason or just the general one; a
  // specific reason is kept.
  if (FAILED(hr) && !messages.first.empty() &&
      (failure->reason.empty() || failure->reason == "the document is not well-formed XML"))
    failure->reason = Trimmed(messages.first);
  return hr;
}

void SetParseErrorInfo(const ParseFailure& failure) {
  std::string text = "not well-formed XML";
  if (failure.line > 0) text += " (line " + std::to_string(failure.line) + ")";
  if (!failure.reason.empty()) text += ": " + failure.reason;
  ComPtr<ICreateErrorInfo> create;
  // Without an error object the caller still has the failure code, so the description is dropped
  // quietly.
  if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf()))) return;
  std::u16string wide = detail::Utf8ToUtf16(text);
  create->SetDescription(wide.data());
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
}

HRESULT RunCapturedParse(ParseJob& job, ParseFailure* failure, xmlDocPtr* document) {
  *failure = ParseFailure{};
  if (document) *document = nullptr;
  // Only what a read fills is handed on, so the buffer is not zeroed: for
  // a small document the zeroing was a sizeable share of the parse.
  auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
  ULONG got = 0;
  HRESULT hr = job.source(chunk.get(), kChunk, &got);
  if (FAILED(hr)) {
    failure->code = hr;
    failure->reason = "the input could not be read";
    return hr;
  }
  // Nothing that could reach beyond the input: external subsets and
  // entities stay unloaded, and the refusals see every declaration.
  job.sax.initialized = XML_SAX2_MAGIC;
  job.sax.serror = IgnoreError;
  // A job may bring its own entity lookup; parameter entities are never looked up for it.
  job.sax.getEntity = job.sax.getEntity ? job.sax.getEntity : NoEntity;
  job.sax.getParameterEntity = NoEntity;
  job.sax.resolveEntity = nullptr;
  // libxml2 uses the first bytes to detect the encoding, so the first chunk is read before the
  // context exists. It is only buffered here, so no handler runs before the state is attached
  // below.
  xmlParserCtxtPtr context =
      xmlCreatePushParserCtxt(&job.sax, job.userData, chunk.get(), static_cast<int>(got), nullptr);
  if (!context) {
    failure->code = E_OUTOFMEMORY;
    failure->reason = "out of memory";
    return E_OUTOFMEMORY;
  }
  ParseState state;
  state.maxDepth = job.maxDepth;
  // The state lives on this stack frame, so the pointer is cleared again before the function
  // returns.
  context->_private = &state;
  int options = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  if (job.ignoreDeclaredEncoding) options |= XML_PARSE_IGNORE_ENC;
  xmlCtxtUseOptions(context, options);
  // Set after xmlCtxtUseOptions, which writes these fields too.
  context->loadsubset = 0;
  context->replaceEntities = 0;
  context->validate = 0;
  // The caller vouches that the bytes are UTF-8 whatever the declaration says, so the declared
  // name is ignored and the encoding fixed before parsing starts.
  if (job.ignoreDeclaredEncoding) xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
  if (job.context) *job.context = context;

  // An empty first read skips the loop, and the closing call below reports the empty document.
  bool atEnd = got == 0;
  while (!atEnd && context->disableSAX == 0 && context->wellFormed && context->nsWellFormed) {
    hr = job.source(chunk.get(), kChunk, &got);
    if (FAILED(hr)) break;
    atEnd = got == 0;
    if (!atEnd) xmlParseChunk(context, chunk.get(), static_cast<int>(got), 0);
  }
  // The final call tells libxml2 that the input is over. Without it a document cut off inside an
  // element would still count as well-formed.
  if (SUCCEEDED(hr) && context->disableSAX == 0) xmlParseChunk(context, nullptr, 0, 1);

  if (FAILED(hr)) {
    failure->code = hr;
    failure->reason = "the input could not be read";
  } else if (state.stopCode != S_OK) {
    // A handler's own stop comes before the library's error: stopping also sets disableSAX, so the
    // next branch would match too and lose the handler's code and reason.
    failure->code = state.stopCode;
    failure->reason = state.stopReason;
    failure->line = xmlSAX2GetLineNumber(context);
    failure->column = xmlSAX2GetColumnNumber(context);
  } else if (!context->wellFormed || !context->nsWellFormed || context->disableSAX) {
    // An undeclared prefix is only a namespace error to libxml2; MSXML
    // refuses the document, and so do we.
    RecordLibraryError(context, failure);
  }
  // The document is taken off the context and owned here from now on. It is freed on failure or
  // when the caller wants none, and handed over otherwise.
  xmlDocPtr built = context->myDoc;
  context->myDoc = nullptr;
  if (job.context) *job.context = nullptr;
  context->_private = nullptr;
  xmlFreeParserCtxt(context);
  if (failure->code != S_OK) {
    if (built) xmlFreeDoc(built);
    return failure->code;
  }
  if (document) {
    DecodeNamespaceAmpersands(built);
    *document = built;
  } else if (built) {
    xmlFreeDoc(built);
  }
  return S_OK;
}

bool StartsWithDeclaration(std::string_view bytes) {
  // `step` is the distance between characters and `first` the offset of the first one to compare.
  // In UTF-16 only the low bytes are compared.
  auto matches = [](std::string_view b, size_t step, size_t first) {
    const char* want = "<?xml";
    for (size_t i = 0; i < 5; ++i) {
      size_t at = first + i * step;
      if (at >= b.size() || b[at] != want[i]) return false;
    }
    // A blank must follow, so that a processing instruction such as <?xml-stylesheet is not taken
    // for the declaration.
    size_t after = first + 5 * step;
    if (after >= b.size()) return false;
    char c = b[after];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  };
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return matches(bytes, 1, 3);
  // After a two-byte mark the little-endian low bytes are at 2, 4, 6 and so on, the big-endian
  // ones at 3, 5, 7. UTF-16 without a mark is not recognised.
  if (bytes.substr(0, 2) == "\xFF\xFE") return matches(bytes, 2, 2);
  if (bytes.substr(0, 2) == "\xFE\xFF") return matches(bytes, 2, 3);
  return matches(bytes, 1, 0);
}

}  // namespace winplat::xml

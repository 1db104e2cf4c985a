// The one way the XML area runs libxml2 over outside input: no network, no
// external entities, no document type declaration, bounded nesting.
#pragma once

#include <win/com.h>
#include <win/stream.h>

#include <libxml/parser.h>

#include <functional>
#include <string>
#include <string_view>

namespace winplat::xml {

// Deepest element nesting a document may have; one level more fails.
inline constexpr int kMaxElementDepth = 256;

// Why a parse failed. `code` is S_OK after a successful parse.
struct ParseFailure {
  HRESULT code = S_OK;
  std::string reason;
  int line = 0;
  int column = 0;
};

// Leaves the failure's words on the thread's COM error object.
void SetParseErrorInfo(const ParseFailure& failure);

// What every failed parse reports: Windows' code for malformed XML.
inline constexpr HRESULT kXmlParseError = HRESULT_FROM_WIN32(ERROR_XML_PARSE_ERROR);

// Fills `buffer` with up to `size` bytes; `*read` = 0 means the end.
using ByteSource = std::function<HRESULT(char* buffer, ULONG size, ULONG* read)>;

// Bytes of a caller's stream (anything that answers ISequentialStream).
ByteSource StreamSource(ISequentialStream* stream);
// Bytes held in memory, which must outlive the parse.
ByteSource MemorySource(std::string_view bytes);

struct ParseJob {
  ByteSource source;
  // Callbacks and their user data; a null `userData` passes the parser
  // context, as libxml2's own tree builder expects.
  xmlSAXHandler sax{};
  void* userData = nullptr;
  // Set before the first callback, so that handlers can stop the parse.
  xmlParserCtxtPtr* context = nullptr;
  // Text given in UTF-8 whatever its declaration says (loadXML of a BSTR).
  bool ignoreDeclaredEncoding = false;
  int maxDepth = kMaxElementDepth;
};

// Runs the parse. For a tree build (libxml2's SAX2 handlers), *document
// receives the document on success. A handler that stops the parser with
// StopParse makes this return its HRESULT.
HRESULT RunParse(ParseJob& job, ParseFailure* failure, xmlDocPtr* document);

// libxml2's tree-building callbacks wrapped in the refusals above.
xmlSAXHandler TreeBuilderHandler();

// libxml2 keeps an ampersand in an attribute value, a namespace declaration's
// included, as "&#38;" for its tree builder to decode, which it never does for
// a namespace. These give the text as written; nothing else can be left
// escaped, since no entity other than the predefined ones can exist.
// Gives `value` itself when it holds no ampersand, else the text decoded
// into `*scratch` (which the caller may reuse from call to call).
std::string_view DecodeAmpersands(std::string_view value, std::string* scratch);
// The same for every namespace an element of `doc` declares.
void DecodeNamespaceAmpersands(xmlDocPtr doc);

// For callbacks: the refusals and a handler's own failure.
void RefuseDoctype(xmlParserCtxtPtr context);
void StopParse(xmlParserCtxtPtr context, HRESULT hr, const char* reason);
// Counts one more open element; false (and the parse stopped) when the
// document is nested too deeply.
bool EnterElement(xmlParserCtxtPtr context);
void LeaveElement(xmlParserCtxtPtr context);

// True when the document's bytes begin with an XML declaration.
bool StartsWithDeclaration(std::string_view bytes);

}  // namespace winplat::xml

// The sample job tickets as test fixtures, loaded into the real XML DOM,
// and the textual edits that make their variants.
#pragma once

#include "machine_fixture.h"

#include <gtest/gtest.h>
#include <win/comptr.h>
#include <win/xml.h>

#include <string>
#include <vector>

namespace ticket_test {

inline std::string Fixture(const std::string& name) {
  return brnt::testing::ReadHostFile(brnt::testing::SourceDir() / "data" / "tickets" / name);
}

// Every occurrence replaced; a pattern that is not there fails the test,
// so that a fixture edit cannot silently stop applying.
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << "not in the ticket: " << from;
  while (at != std::string::npos) {
    text.replace(at, from.size(), to);
    at = text.find(from, at + to.size());
  }
  return text;
}

struct Edit {
  std::string from, to;
};

inline std::string Edited(std::string text, const std::vector<Edit>& edits) {
  for (const Edit& e : edits) text = Replace(text, e.from, e.to);
  return text;
}

// The ticket as a DOM document, or null when the text does not parse.
inline ComPtr<IXMLDOMDocument2> Dom(const std::string& text) {
  ComPtr<IXMLDOMDocument2> doc;
  EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                   doc.ReleaseAndGetVoidAddress()));
  if (!doc) return doc;
  std::string body = text;
  if (body.rfind("<?xml", 0) == 0) body.erase(0, body.find("?>") + 2);
  ComBstr xml = ComBstr::Copy(std::u16string(body.begin(), body.end()).c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->loadXML(xml.Get(), &ok);
  if (!ok) doc.Reset();
  return doc;
}

inline const std::string kPsfDecl =
    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"";
inline const std::string kPskDecl =
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\"";
inline const std::string kPrivDecl = "xmlns:ns0000=\"http://schemas.velnora.com/print/2008/03/xps\"";

// A namespace declared and used under another prefix.
inline std::string WithPrefix(const std::string& ticket, const std::string& from, const std::string& to) {
  return Edited(ticket, {{from + ":", to + ":"}, {"xmlns:" + from + "=", "xmlns:" + to + "="}});
}

}  // namespace ticket_test

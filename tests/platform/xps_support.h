// Helpers of the XPS tests: temporary folders, packages built from a list
// of items with the zip tool, and pages rendered by MuPDF.
#pragma once

#include "machine_fixture.h"

#include <win/comptr.h>
#include <win/filterpipeline.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace xpstest {

namespace fs = std::filesystem;

inline fs::path NewTempDir() {
  std::string pattern = (fs::temp_directory_path() / "xps-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

struct TempDir {
  fs::path path = NewTempDir();
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The XPS test data; found from this file, since CTest's working folder is
// tests/ and BRNT_SOURCE_DIR does not always reach the test.
inline fs::path DataDir() {
  fs::path here = fs::path(__FILE__).parent_path().parent_path() / "data" / "xps";
  if (fs::exists(here)) return here;
  return brnt::testing::SourceDir() / "tests" / "data" / "xps";
}

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

inline std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Builds a package from item name -> bytes, in the map's order.
inline void BuildPackage(const std::map<std::string, std::string>& items, const fs::path& out) {
  TempDir tree;
  for (const auto& [name, bytes] : items) {
    fs::path file = tree.path / name;
    fs::create_directories(file.parent_path());
    brnt::testing::WriteHostFile(file, bytes);
  }
  fs::remove(out);
  ASSERT_EQ(Shell("cd " + Quote(tree.path) + " && zip -q -X -r -D " + Quote(out) + " ."), 0);
}

// The PNG files MuPDF makes of every page, in page order.
inline std::vector<std::string> RenderPages(const fs::path& xps) {
  TempDir out;
  EXPECT_EQ(Shell("mutool draw -q -o " + Quote(out.path / "p%d.png") + " -r 72 " + Quote(xps) + " 2>/dev/null"), 0)
      << xps;
  std::vector<std::string> pages;
  for (int n = 1;; ++n) {
    fs::path p = out.path / ("p" + std::to_string(n) + ".png");
    if (!fs::exists(p)) break;
    pages.push_back(brnt::testing::ReadHostFile(p));
  }
  return pages;
}

// The item names of a ZIP file.
inline std::vector<std::string> ZipItems(const fs::path& zip) {
  TempDir tmp;
  fs::path list = tmp.path / "list";
  EXPECT_EQ(Shell("unzip -Z1 " + Quote(zip) + " > " + Quote(list)), 0);
  std::vector<std::string> items;
  std::string text = brnt::testing::ReadHostFile(list), line;
  for (char c : text) {
    if (c == '\n') {
      items.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return items;
}

inline std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(static_cast<char>(c));  // test names are ASCII
  return out;
}

inline std::string UriOf(IUnknown* part) {
  BSTR b = nullptr;
  std::string uri;
  IPartBase* base = nullptr;
  IFixedDocument* doc = nullptr;
  IFixedDocumentSequence* seq = nullptr;
  if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&base)))) {
    base->GetUri(&b);
    base->Release();
  } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&doc)))) {
    doc->GetUri(&b);
    doc->Release();
  } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&seq)))) {
    seq->GetUri(&b);
    seq->Release();
  }
  if (b) uri = Utf8(std::u16string(b, SysStringLen(b)));
  SysFreeString(b);
  return uri;
}

inline std::string ReadAll(IPrintReadStream* stream) {
  std::string out;
  char buf[4096];
  for (;;) {
    ULONG got = 0;
    BOOL eof = FALSE;
    if (FAILED(stream->ReadBytes(buf, sizeof buf, &got, &eof))) return "<read failed>";
    out.append(buf, got);
    if (eof || got == 0) return out;
  }
}

inline std::string ContentOf(IPartBase* part) {
  IPrintReadStream* s = nullptr;
  if (FAILED(part->GetStream(&s))) return "<no stream>";
  std::string text = ReadAll(s);
  s->Release();
  return text;
}

// A new page made through a filter's consumer, holding `content`, with
// `number` stamped at its start ("page 3 ") and filled out to `size` bytes.
inline ComPtr<IFixedPage> NewStampedPage(IXpsDocumentConsumer* consumer, size_t number, size_t size) {
  ComPtr<IFixedPage> page;
  ComPtr<IPrintWriteStream> ws;
  EXPECT_EQ(consumer->GetNewEmptyPart(u"/p.fpage", IID_IFixedPage, page.ReleaseAndGetVoidAddress(),
                                      ws.ReleaseAndGetAddressOf()),
            S_OK);
  std::string content = "page " + std::to_string(number) + " ";
  content.resize(std::max(size, content.size()), 'x');
  ws->WriteBytes(content.data(), ULONG(content.size()), nullptr);
  ws->Close();
  return page;
}

}  // namespace xpstest

// Helpers of the preprocess filter's tests: a page rewritten in-process from
// a package built by hand, the invariants every page the filter sends must
// meet, and pages rendered by MuPDF as pixels.
#pragma once

#include "page_records.h"
#include "xps_pages.h"

#include <fixed_page_sax_handler.h>
#include <page_parse.h>

#include <win/codepage.h>
#include <win/comptr.h>
#include <winplat/pipeline_host.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace pptest {

namespace fs = std::filesystem;
using xpspages::Items;

// CheckNode compares namespace names with these two strings character for character. Apart from
// the built-in xml namespace, whose lang attribute it accepts, no other namespace may appear on a
// page.
inline const char kXps[] = "http://schemas.microsoft.com/xps/2005/06";
inline const char kKey[] = "http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key";

using xpspages::PackageItems;
using xpspages::RecordsOf;

// A small red PNG, drawn by Ghostscript.
inline std::string RedPng() {
  // The picture is read into the returned string before dir is destroyed, so the result does not
  // depend on the folder afterwards.
  xpstest::TempDir dir;
  fs::path png = dir.path / "red.png";
  // At Ghostscript's default 72 dpi one point is one pixel, so the 8 by 8 rectangle fills the
  // whole bitmap. A failed command is a non-fatal failure, and the caller then gets an empty
  // string if no file was written.
  EXPECT_EQ(xpstest::Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -g8x8 -o " + xpstest::Quote(png) +
                           " -c '1 0 0 setrgbcolor 0 0 8 8 rectfill showpage' 2>/dev/null"),
            0);
  return fs::exists(png) ? brnt::testing::ReadHostFile(png) : std::string();
}

// Takes UTF-16 text counted in bytes, so an odd last byte is dropped. The first call asks for the
// length and the second fills the string. Zero units return early because WideCharToMultiByte
// treats a length of zero as an error.
inline std::string Utf8Of(const BYTE* data, INT32 bytes) {
  int units = bytes / 2;
  if (units == 0) return {};
  auto* wide = reinterpret_cast<const WCHAR*>(data);
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, units, out.data(), n, nullptr, nullptr);
  return out;
}

// The records of the first page, of `widthPx` x `heightPx` (1/96 inch),
// that keeps its own size: no fit, no scaling.
inline PageProperty PlainRecord(double widthPx, double heightPx) {
  // Pixels become dots at 600 dpi: 816 x 1056 gives 816 * 600 / 96 = 5100 by 6600.
  PageProperty r = xpspages::PageRecord(static_cast<INT32>(std::lround(widthPx * 600 / 96)),
                                        static_cast<INT32>(std::lround(heightPx * 600 / 96)));
  r.pageNumber = 1;
  return r;
}

// The hr starts as a failure, so a package that does not open or holds no fixed page is never
// taken for a page rewritten with success.
struct Rewritten {
  HRESULT hr = E_FAIL;
  std::string page;  // the whole page as the filter sends it
  unsigned long long namespaceOperations = 0;
};

// Runs the first page of a package through the mark-up rewrite and closes
// it as the filter does.
inline Rewritten RewriteFirstPage(const fs::path& package, const JobProperty& job, const PageProperty& record) {
  Rewritten result;
  // Declared ahead of the reader and all COM pointers, so it is destroyed after them and they are
  // released while COM is still up. CoUninitialize balances a successful CoInitializeEx only.
  struct Apartment {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~Apartment() {
      if (SUCCEEDED(hr)) CoUninitialize();
    }
  } apartment;
  std::unique_ptr<winplat::pipeline::XpsPackageReader> reader;
  std::string error;
  if (FAILED(winplat::pipeline::OpenXpsPackageReader(package.string(), &reader, &error))) {
    ADD_FAILURE() << error;
    return result;
  }
  // Parts that are not fixed pages are skipped. The loop ends after the first fixed page, or when
  // the reader fails or hands out no part.
  for (;;) {
    ComPtr<IUnknown> part;
    if (FAILED(reader->NextPart(part.ReleaseAndGetAddressOf())) || !part) break;
    ComPtr<IFixedPage> page;
    if (FAILED(part.As(&page))) continue;
    std::string uri = xpstest::UriOf(page.Get());
    BufferedStreamWriter writer(nullptr, true);
    EXPECT_EQ(writer.Allocate(1 << 16), S_OK);
    // The handler shares this stack. After the parse its count says how many canvases still need
    // an end tag: a count of 2 appends two of them before the page's own.
    CanvasStack counter;
    auto handler = ComPtr<FixedPageSaxHandler>::Adopt(
        new FixedPageSaxHandler(&writer, page.Get(), &counter, &job, &record, FixedPageSaxHandler::kPageMode));
    // "/Documents/1/Pages/1.fpage" gives "/Documents/1/Pages/", with its last slash kept. Without
    // any slash, npos + 1 wraps to 0 and the folder is empty. Each byte becomes one UTF-16 unit,
    // which suits ASCII names.
    size_t slash = uri.rfind('/');
    std::u16string folder;
    for (char c : (slash == 0 ? std::string("/") : uri.substr(0, slash + 1))) folder += static_cast<char16_t>(c);
    handler->SetBaseFolder(folder);
    ComPtr<IPrintReadStream> in;
    result.hr = page->GetStream(in.ReleaseAndGetAddressOf());
    if (SUCCEEDED(result.hr)) result.hr = ParseWithHandler(in.Get(), handler.Get());
    // The count and the text are taken even when the parse failed, so the page may be cut short;
    // look at hr before using it.
    result.namespaceOperations = handler->NamespaceOperations();
    result.page = Utf8Of(writer.Data(), writer.Used());
    for (int i = 0; i < counter.Count(); ++i) result.page += "</Canvas>";
    result.page += "</FixedPage>";
    break;
  }
  return result;
}

// With MB_ERR_INVALID_CHARS the conversion returns 0 for a malformed sequence. An empty string
// also gives 0 and so counts as invalid.
inline bool ValidUtf8(const std::string& s) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}

inline bool IsUriAttribute(const std::string& name) {
  return name == "FontUri" || name == "Source" || name == "ImageSource";
}

// What the later filters rely on, for every page the filter sends.
inline void CheckNode(xmlNode* node, std::vector<std::string>* problems) {
  // Siblings are walked by this loop and children by recursion. Problems are collected rather than
  // stopping at the first, so one run reports them all.
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    std::string name = reinterpret_cast<const char*>(node->name);
    // A prefixed element is reported even when its prefix is bound to the XPS namespace, since the
    // element must use the default namespace.
    if (!node->ns || std::string(reinterpret_cast<const char*>(node->ns->href)) != kXps || node->ns->prefix)
      problems->push_back("element " + name + " is not in the default XPS namespace");
    // nsDef holds just the declarations made on this element; those of its ancestors were checked
    // there.
    for (xmlNs* ns = node->nsDef; ns; ns = ns->next) {
      std::string href = reinterpret_cast<const char*>(ns->href);
      std::string prefix = ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : "";
      if (!((prefix.empty() && href == kXps) || (prefix == "x" && href == kKey)))
        problems->push_back("declaration of " + prefix + "=" + href + " on " + name);
    }
    for (xmlAttr* a = node->properties; a; a = a->next) {
      std::string an = reinterpret_cast<const char*>(a->name);
      // Only the resource key and xml:lang may carry a namespace. The continue keeps namespaced
      // attributes out of the URI check below.
      if (a->ns) {
        std::string href = reinterpret_cast<const char*>(a->ns->href);
        bool key = href == kKey && an == "Key";
        bool lang = href == "http://www.w3.org/XML/1998/namespace" && an == "lang";
        if (!key && !lang) problems->push_back("attribute " + an + " in " + href);
        continue;
      }
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
      std::string value = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      // A value with a brace, such as a StaticResource reference, is no path and is let through.
      // "/Resources/a.png" passes, while "../a.png" and an empty value are reported.
      if (IsUriAttribute(an) && value.find('{') == std::string::npos && (value.empty() || value[0] != '/'))
        problems->push_back("relative " + an + " " + value);
    }
    CheckNode(node->children, problems);
  }
}

// Checks the page and returns the problems found (none when it is sound).
inline std::vector<std::string> PageProblems(const std::string& page, double width, double height) {
  std::vector<std::string> problems;
  if (!ValidUtf8(page)) problems.push_back("not UTF-8");
  // The end tag is 12 characters long. The size is tested first because the subtraction would wrap
  // on a shorter page.
  if (page.size() < 12 || page.compare(page.size() - 12, 12, "</FixedPage>") != 0)
    problems.push_back("does not end with </FixedPage>");
  if (page.find("markup-compatibility") != std::string::npos) problems.push_back("markup compatibility left");
  xmlDoc* doc = xmlReadMemory(page.data(), static_cast<int>(page.size()), "page.xml", nullptr, XML_PARSE_NONET);
  if (!doc) {
    problems.push_back("does not parse");
    return problems;
  }
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root || std::string(reinterpret_cast<const char*>(root->name)) != "FixedPage") {
    problems.push_back("root is not FixedPage");
  } else {
    // A missing attribute reads as -1, which differs from any real page size and so shows up as a
    // size problem.
    auto number = [&](const char* attr) {
      xmlChar* v = xmlGetProp(root, reinterpret_cast<const xmlChar*>(attr));
      double d = v ? std::atof(reinterpret_cast<const char*>(v)) : -1;
      xmlFree(v);
      return d;
    };
    if (std::fabs(number("Width") - width) > 0.01 || std::fabs(number("Height") - height) > 0.01)
      problems.push_back("page size " + std::to_string(number("Width")) + " x " + std::to_string(number("Height")));
    CheckNode(root, &problems);
  }
  xmlFreeDoc(doc);
  return problems;
}

using xpspages::Image;
using xpspages::Render;

// The box of pixels that are clearly red, as [x0, x1) x [y0, y1).
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline Box RedBox(const Image& p) {
  // Starts inside out, so the first red pixel sets all four edges: one at (3, 5) gives [3, 4) x
  // [5, 6). With no red pixel x1 and y1 stay 0 and x0 and y0 stay at the image's size, which marks
  // an empty box.
  Box b{p.width, p.height, 0, 0};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const unsigned char* c = p.Pixel(x, y);
      // Edge pixels blended with white, such as 255, 128, 128, fail the green and blue limits and
      // stay outside the box.
      if (c[0] > 200 && c[1] < 80 && c[2] < 80) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
    }
  return b;
}

}  // namespace pptest

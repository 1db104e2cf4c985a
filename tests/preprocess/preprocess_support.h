// Helpers of the preprocess filter's tests: a page rewritten in-process from
// a package built by hand, the invariants every page the filter sends must
// meet, and pages rendered by MuPDF as pixels.
#pragma once

#include "../platform/xps_support.h"

#include <fixed_page_sax_handler.h>
#include <page_parse.h>

#include <win/codepage.h>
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
using Items = std::map<std::string, std::string>;

inline const char kXps[] = "http://schemas.microsoft.com/xps/2005/06";
inline const char kKey[] = "http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key";

// The package skeleton around pages given by name (in page order).
inline Items Package(const std::vector<std::pair<std::string, std::string>>& pages, Items extra = {}) {
  Items items = std::move(extra);
  items["[Content_Types].xml"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
      "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
      "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
      "<Default Extension=\"dict\" ContentType=\"application/vnd.ms-package.xps-resourcedictionary+xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>";
  items["_rels/.rels"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"R0\" "
      "Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" Target=\"/FixedDocumentSequence.fdseq\"/>"
      "</Relationships>";
  items["FixedDocumentSequence.fdseq"] =
      "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><DocumentReference "
      "Source=\"/Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>";
  // Every resource is required by every page, as a page's relationships
  // say for what it uses.
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int id = 0;
  for (const auto& [name, bytes] : items) {
    if (name.starts_with("[") || name.starts_with("_rels") || name.ends_with(".fdseq") || name.ends_with(".fdoc"))
      continue;
    std::string target;
    for (char c : name) target += c == '&' ? std::string("&amp;") : std::string(1, c);
    rels += "<Relationship Id=\"R" + std::to_string(++id) +
            "\" Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\" Target=\"/" + target + "\"/>";
  }
  rels += "</Relationships>";
  std::string doc = "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";
  for (const auto& [name, markup] : pages) {
    doc += "<PageContent Source=\"/" + name + "\"/>";
    items[name] = markup;
    size_t slash = name.rfind('/');
    items[name.substr(0, slash + 1) + "_rels/" + name.substr(slash + 1) + ".rels"] = rels;
  }
  items["Documents/1/FixedDocument.fdoc"] = doc + "</FixedDocument>";
  return items;
}

// A small red PNG, drawn by Ghostscript.
inline std::string RedPng() {
  xpstest::TempDir dir;
  fs::path png = dir.path / "red.png";
  EXPECT_EQ(xpstest::Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -g8x8 -o " + xpstest::Quote(png) +
                           " -c '1 0 0 setrgbcolor 0 0 8 8 rectfill showpage' 2>/dev/null"),
            0);
  return fs::exists(png) ? brnt::testing::ReadHostFile(png) : std::string();
}

// A copy of every record of the list, in order.
inline std::vector<PageProperty> RecordsOf(PagePropertyList* list) {
  std::vector<PageProperty> records;
  list->Walk([&](size_t, PageProperty& r) {
    records.push_back(r);
    return true;
  });
  return records;
}

inline std::string Utf8Of(const BYTE* data, INT32 bytes) {
  int units = bytes / 2;
  if (units == 0) return {};
  auto* wide = reinterpret_cast<const WCHAR*>(data);
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, units, out.data(), n, nullptr, nullptr);
  return out;
}

// The records of a page that keeps its own size: no fit, no scaling.
inline PageProperty PlainRecord(double widthPx, double heightPx) {
  PageProperty r{};
  r.mediaWidth = r.targetWidth = static_cast<INT32>(std::lround(widthPx * 600 / 96));
  r.mediaHeight = r.targetHeight = static_cast<INT32>(std::lround(heightPx * 600 / 96));
  r.mediaMarginX = r.mediaMarginY = r.targetMarginX = r.targetMarginY = 100;
  r.portrait = 1;
  r.scalingPercent = 100;
  r.pageNumber = 1;
  return r;
}

struct Rewritten {
  HRESULT hr = E_FAIL;
  std::string page;  // the whole page as the filter sends it
};

// Runs the first page of a package through the mark-up rewrite and closes
// it as the filter does.
inline Rewritten RewriteFirstPage(const fs::path& package, const JobProperty& job, const PageProperty& record) {
  Rewritten result;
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
  for (;;) {
    IUnknown* part = nullptr;
    if (FAILED(reader->NextPart(&part)) || !part) break;
    IFixedPage* page = nullptr;
    bool isPage = SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&page)));
    part->Release();
    if (!isPage) continue;
    std::string uri = xpstest::UriOf(page);
    BufferedStreamWriter writer(nullptr, true);
    EXPECT_EQ(writer.Allocate(1 << 16), S_OK);
    CanvasStack counter;
    auto* handler = new FixedPageSaxHandler(&writer, page, &counter, &job, &record, FixedPageSaxHandler::kPageMode);
    size_t slash = uri.rfind('/');
    std::u16string folder;
    for (char c : (slash == 0 ? std::string("/") : uri.substr(0, slash + 1))) folder += static_cast<char16_t>(c);
    handler->SetBaseFolder(folder);
    IPrintReadStream* in = nullptr;
    result.hr = page->GetStream(&in);
    if (SUCCEEDED(result.hr)) result.hr = ParseWithHandler(in, handler);
    if (in) in->Release();
    handler->Release();
    page->Release();
    result.page = Utf8Of(writer.Data(), writer.Used());
    for (int i = 0; i < counter.Count(); ++i) result.page += "</Canvas>";
    result.page += "</FixedPage>";
    break;
  }
  return result;
}

inline bool ValidUtf8(const std::string& s) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}

inline bool IsUriAttribute(const std::string& name) {
  return name == "FontUri" || name == "Source" || name == "ImageSource";
}

// What the later filters rely on, for every page the filter sends.
inline void CheckNode(xmlNode* node, std::vector<std::string>* problems) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    std::string name = reinterpret_cast<const char*>(node->name);
    if (!node->ns || std::string(reinterpret_cast<const char*>(node->ns->href)) != kXps || node->ns->prefix)
      problems->push_back("element " + name + " is not in the default XPS namespace");
    for (xmlNs* ns = node->nsDef; ns; ns = ns->next) {
      std::string href = reinterpret_cast<const char*>(ns->href);
      std::string prefix = ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : "";
      if (!((prefix.empty() && href == kXps) || (prefix == "x" && href == kKey)))
        problems->push_back("declaration of " + prefix + "=" + href + " on " + name);
    }
    for (xmlAttr* a = node->properties; a; a = a->next) {
      std::string an = reinterpret_cast<const char*>(a->name);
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

// A page rendered by MuPDF at 96 dpi as RGB pixels.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  const unsigned char* At(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<size_t>(y) * width + x) * 3;
  }
};

inline std::vector<Picture> RenderPixels(const fs::path& xps) {
  xpstest::TempDir out;
  std::vector<Picture> pages;
  if (xpstest::Shell("mutool draw -q -r 96 -o " + xpstest::Quote(out.path / "p%d.ppm") + " " + xpstest::Quote(xps) +
                     " 2>/dev/null") != 0)
    return pages;
  for (int n = 1;; ++n) {
    fs::path p = out.path / ("p" + std::to_string(n) + ".ppm");
    if (!fs::exists(p)) break;
    std::string bytes = brnt::testing::ReadHostFile(p);
    Picture pic;
    int maxval = 0, consumed = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &pic.width, &pic.height, &maxval, &consumed) != 3) break;
    pic.rgb = bytes.substr(static_cast<size_t>(consumed) + 1);
    pages.push_back(std::move(pic));
  }
  return pages;
}

// The box of pixels that are clearly red, as [x0, x1) x [y0, y1).
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline Box RedBox(const Picture& p) {
  Box b{p.width, p.height, 0, 0};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const unsigned char* c = p.At(x, y);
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

// What the filter and pipeline tests build their jobs from and look at
// afterwards: XPS packages made by hand, FixedPage mark-up, and pages drawn
// by MuPDF as pixels.
#pragma once

#include "../platform/xps_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace xpspages {

namespace fs = std::filesystem;
using Items = std::map<std::string, std::string>;

inline const char kXpsNamespace[] = "http://schemas.microsoft.com/xps/2005/06";
inline const char kRelationshipsNamespace[] = "http://schemas.openxmlformats.org/package/2006/relationships";
inline const std::string kStartPart = std::string(kXpsNamespace) + "/fixedrepresentation";
inline const std::string kRequiredResource = std::string(kXpsNamespace) + "/required-resource";
inline const std::string kPrintTicketPart = std::string(kXpsNamespace) + "/printticket";
inline const std::string kDiscardControlPart = std::string(kXpsNamespace) + "/discard-control";
inline const std::string kThumbnailPart =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";

// [Content_Types].xml naming every kind of part the tests put in a package,
// and any part named by itself (name, content type).
inline std::string ContentTypes(const std::vector<std::pair<std::string, std::string>>& overrides = {}) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
      "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
      "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
      "<Default Extension=\"dict\" ContentType=\"application/vnd.ms-package.xps-resourcedictionary+xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"
      "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/vnd.ms-printing.printticket+xml\"/>";
  for (const auto& [part, type] : overrides)
    xml += "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
  return xml + "</Types>";
}

// A relationships part of (type, target) links, numbered R1, R2, ...
inline std::string Relationships(const std::vector<std::pair<std::string, std::string>>& links) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships xmlns=\"" +
                    std::string(kRelationshipsNamespace) + "\">";
  int id = 0;
  for (const auto& [type, target] : links)
    xml += "<Relationship Id=\"R" + std::to_string(++id) + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
  return xml + "</Relationships>";
}

inline std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '&' ? std::string("&amp;") : std::string(1, c);
  return out;
}

// The package around pages given by part name, in page order, in one
// document. Every other item of `extra` that is not a package part is a
// resource that every page requires.
inline Items PackageItems(const std::vector<std::pair<std::string, std::string>>& pages, Items extra = {}) {
  Items items = std::move(extra);
  std::vector<std::pair<std::string, std::string>> resources;
  for (const auto& [name, bytes] : items) {
    if (name.starts_with("[") || name.starts_with("_rels") || name.ends_with(".fdseq") || name.ends_with(".fdoc") ||
        name.ends_with(".rels"))
      continue;
    resources.push_back({kRequiredResource, "/" + Escaped(name)});
  }
  items["[Content_Types].xml"] = ContentTypes();
  items["_rels/.rels"] = Relationships({{kStartPart, "/FixedDocumentSequence.fdseq"}});
  items["FixedDocumentSequence.fdseq"] = "<FixedDocumentSequence xmlns=\"" + std::string(kXpsNamespace) +
                                         "\"><DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/>"
                                         "</FixedDocumentSequence>";
  std::string doc = "<FixedDocument xmlns=\"" + std::string(kXpsNamespace) + "\">";
  const std::string rels = Relationships(resources);
  for (const auto& [name, markup] : pages) {
    doc += "<PageContent Source=\"/" + name + "\"/>";
    items[name] = markup;
    size_t slash = name.rfind('/');
    if (!resources.empty()) items[name.substr(0, slash + 1) + "_rels/" + name.substr(slash + 1) + ".rels"] = rels;
  }
  items["Documents/1/FixedDocument.fdoc"] = doc + "</FixedDocument>";
  return items;
}

// A package of one document whose pages are the given mark-ups, named
// /Documents/1/Pages/1.fpage and on.
inline void PagesPackage(const std::vector<std::string>& pages, const fs::path& out) {
  std::vector<std::pair<std::string, std::string>> named;
  for (size_t i = 0; i < pages.size(); ++i)
    named.push_back({"Documents/1/Pages/" + std::to_string(i + 1) + ".fpage", pages[i]});
  xpstest::BuildPackage(PackageItems(named), out);
}

// A page of `width` x `height` (1/96 inch) holding `body`.
inline std::string FixedPage(int width, int height, const std::string& body) {
  return "<FixedPage Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) + "\" xmlns=\"" +
         kXpsNamespace + "\" xml:lang=\"und\">" + body + "</FixedPage>";
}

// A filled rectangle.
inline std::string Box(int x, int y, int w, int h, const char* fill) {
  return "<Path Fill=\"" + std::string(fill) + "\" Data=\"M " + std::to_string(x) + "," + std::to_string(y) + " L " +
         std::to_string(x + w) + "," + std::to_string(y) + " L " + std::to_string(x + w) + "," + std::to_string(y + h) +
         " L " + std::to_string(x) + "," + std::to_string(y + h) + " Z\"/>";
}

// One page drawn by MuPDF at 96 dpi, so that a pixel is a mark-up unit.
struct Image {
  int width = 0, height = 0;
  std::string rgb;
  // The pixel's red, green and blue.
  const unsigned char* Pixel(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<size_t>(y) * width + x) * 3;
  }
  // 'r', 'g', 'b', 'w' (white), 'k' (black) or '?' for the pixel; '!'
  // outside the page.
  char At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return '!';
    const unsigned char* c = Pixel(x, y);
    auto hi = [](unsigned v) { return v > 200; };
    auto lo = [](unsigned v) { return v < 60; };
    if (hi(c[0]) && hi(c[1]) && hi(c[2])) return 'w';
    if (lo(c[0]) && lo(c[1]) && lo(c[2])) return 'k';
    if (hi(c[0]) && lo(c[1]) && lo(c[2])) return 'r';
    if (lo(c[0]) && hi(c[1]) && lo(c[2])) return 'g';
    if (lo(c[0]) && lo(c[1]) && hi(c[2])) return 'b';
    return '?';
  }
  bool operator==(const Image& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

// With BRNT_TEST_RENDERS naming a folder, every page drawn is kept there
// as "<suite>.<test>.<n>.rgb" (its width and height, then its pixels), so
// that the drawings of two builds can be compared.
inline void KeepDrawing(const Image& image) {
  const char* folder = std::getenv("BRNT_TEST_RENDERS");
  if (!folder || !*folder) return;
  static std::map<std::string, int> drawn;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-tests";
  std::ofstream out(fs::path(folder) / (name + "." + std::to_string(++drawn[name]) + ".rgb"), std::ios::binary);
  out << image.width << " " << image.height << "\n" << image.rgb;
}

// Every page of the package, drawn.
inline std::vector<Image> Render(const fs::path& xps) {
  xpstest::TempDir out;
  EXPECT_EQ(xpstest::Shell("mutool draw -q -c rgb -F pnm -o " + xpstest::Quote(out.path / "p%d.pnm") + " -r 96 " +
                           xpstest::Quote(xps) + " 2>/dev/null"),
            0);
  std::vector<Image> pages;
  for (int n = 1;; ++n) {
    fs::path p = out.path / ("p" + std::to_string(n) + ".pnm");
    if (!fs::exists(p)) break;
    std::string bytes = brnt::testing::ReadHostFile(p);
    Image img;
    int maxval = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &img.width, &img.height, &maxval, &used) != 3) break;
    img.rgb = bytes.substr(static_cast<size_t>(used) + 1);
    EXPECT_EQ(img.rgb.size(), static_cast<size_t>(img.width) * img.height * 3);
    KeepDrawing(img);
    pages.push_back(std::move(img));
  }
  return pages;
}

}  // namespace xpspages

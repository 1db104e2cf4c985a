// Pages told apart by colour: each source page is filled with a colour of
// its own, so that a rendered side or tile shows which page lands where.
#pragma once

#include "filter_chain.h"

#include <cstdio>
#include <set>

namespace imposetest {

using namespace chaintest;

struct Rgb {
  int r, g, b;
};

// Well apart from each other, from white and from black.
inline Rgb PageColour(int page) {
  static const Rgb kColours[] = {
      {255, 0, 0},  {0, 160, 0},     {0, 0, 255},  {255, 160, 0},   {160, 0, 160}, {0, 160, 160},
      {128, 64, 0}, {255, 96, 192},  {96, 96, 96}, {160, 160, 0},   {0, 96, 255},  {96, 0, 0},
      {0, 255, 96}, {200, 120, 255}, {0, 64, 96},  {255, 220, 120},
  };
  return kColours[(page - 1) % (sizeof kColours / sizeof kColours[0])];
}

inline std::string Hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

// The page whose colour the pixel has (1-based), 0 for white, -1 for black
// and -2 for anything else.
inline int PageAt(const Image& img, int x, int y, int pages) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return -3;
  size_t i = (static_cast<size_t>(y) * img.width + x) * 3;
  auto c = [&](int k) { return static_cast<int>(static_cast<unsigned char>(img.rgb[i + k])); };
  auto near = [&](Rgb want) {
    return std::abs(c(0) - want.r) < 12 && std::abs(c(1) - want.g) < 12 && std::abs(c(2) - want.b) < 12;
  };
  if (near({255, 255, 255})) return 0;
  if (near({0, 0, 0})) return -1;
  for (int p = 1; p <= pages; ++p)
    if (near(PageColour(p))) return p;
  return -2;
}

// The pages whose colour fills a fair part of the image.
inline std::set<int> PagesShown(const Image& img, int pages) {
  std::map<int, int> counts;
  for (int y = 0; y < img.height; y += 2)
    for (int x = 0; x < img.width; x += 2) ++counts[PageAt(img, x, y, pages)];
  std::set<int> shown;
  for (auto [page, n] : counts)
    if (page > 0 && n > 400) shown.insert(page);
  return shown;
}

// A page of 768 x 960 filled with its colour, with a black square of 100
// in the top-left corner of its printable area (the margins are 16).
inline std::string ColouredPage(int page, int width = 768, int height = 960) {
  return FixedPage(width, height,
                   Box(0, 0, width, height, Hex(PageColour(page)).c_str()) + Box(16, 16, 100, 100, "#000000"));
}

inline std::vector<std::string> ColouredPages(int n, bool portrait = true) {
  std::vector<std::string> pages;
  for (int p = 1; p <= n; ++p) pages.push_back(portrait ? ColouredPage(p) : ColouredPage(p, 960, 768));
  return pages;
}

}  // namespace imposetest

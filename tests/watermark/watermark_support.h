// Shared pieces of the watermark tests: settings as a ticket would give
// them, and the stored mark-up read back into Path records.
#pragma once

#include "page_records.h"

#include <watermark_context.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace watermark_test {

inline WatermarkSettings Settings(const std::u16string& text, INT16 fontSize = 72,
                                  const std::u16string& face = u"DejaVu Sans") {
  WatermarkSettings s{};
  s.enabled = 1;
  s.fontSize = fontSize;
  s.color = 0xFF8000;
  s.opacity = 0.5;
  s.position = 3;
  s.marginX = s.marginY = 236;
  std::copy_n(text.begin(), std::min<size_t>(text.size(), 63), s.text);
  std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), s.fontName);
  return s;
}

inline PageProperty A4(bool portrait = true) {
  PageProperty p = xpspages::PageRecord(4960, 7014, portrait);
  p.pageNumber = 1;
  return p;
}

struct PathRecord {
  std::map<std::string, std::string> attributes;
  const std::string& operator[](const std::string& name) const {
    static const std::string none;
    auto it = attributes.find(name);
    return it == attributes.end() ? none : it->second;
  }
};

inline std::vector<PathRecord> Paths(const std::string& markup) {
  std::vector<PathRecord> paths;
  std::regex element("<Path((?:\\s+\\w+=\"[^\"]*\")*)\\s*/>");
  std::regex attribute("(\\w+)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(markup.begin(), markup.end(), element); it != std::sregex_iterator(); ++it) {
    PathRecord path;
    std::string attributes = (*it)[1];
    for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); a != std::sregex_iterator();
         ++a)
      path.attributes[(*a)[1]] = (*a)[2];
    paths.push_back(path);
  }
  return paths;
}

inline std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  std::regex number("-?[0-9]+(?:\\.[0-9]+)?");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stod(it->str()));
  return numbers;
}

// The points of a glyph Path's data, as x, y pairs, after "F1".
inline std::vector<std::pair<double, double>> DataPoints(const std::string& data) {
  std::vector<double> n = Numbers(data.substr(data.starts_with("F1") ? 2 : 0));
  std::vector<std::pair<double, double>> points;
  for (size_t i = 0; i + 1 < n.size(); i += 2) points.push_back({n[i], n[i + 1]});
  return points;
}

inline std::string Replayed(const std::string& stored, int page) {
  std::string out;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored.compare(i, 2, "%d") == 0) {
      out += std::to_string(page);
      ++i;
    } else {
      out += stored[i];
    }
  }
  return out;
}

}  // namespace watermark_test

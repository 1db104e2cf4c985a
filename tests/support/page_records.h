// The page records the preprocess filter hands the later filters, as the
// filter tests make and read them.
#pragma once

#include <job_records.h>

#include <vector>

namespace xpspages {

// The record the preprocess filter writes for a page of `width` x `height`
// (600 dpi) printed on the same paper without fitting or scaling; its page
// number is left for the filter under test to give.
inline PageProperty PageRecord(INT32 width, INT32 height, bool portrait = true) {
  PageProperty r{};
  r.mediaWidth = r.targetWidth = width;
  r.mediaHeight = r.targetHeight = height;
  r.mediaMarginX = r.mediaMarginY = r.targetMarginX = r.targetMarginY = 100;
  r.portrait = portrait;
  r.resolutionX = 600;
  r.scalingPercent = 100;
  return r;
}

// A copy of every record of the list, in order.
inline std::vector<PageProperty> RecordsOf(PagePropertyList& list) {
  std::vector<PageProperty> records;
  list.Walk([&](size_t, PageProperty& r) {
    records.push_back(r);
    return true;
  });
  return records;
}

}  // namespace xpspages

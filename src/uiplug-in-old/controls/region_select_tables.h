// The rows of the paper-source selection table and the area tables of each
// row and tray option.
#pragma once

#include "region_select.h"

enum class SourceRow {
  k3,
  k4,
  k5,
  k6,
  k7,
  k8,
  k17,
  k19,
  k20,
  k21,
  k22,
  k23,
  k24,
  k44,
  k45,
  k46,
  k48,
  k49,
  kDefault,
};

struct SourcePolygonSet {
  SourceRow row;
  int trayOption;
  int regionCount;
  const SourcePolygon* regions;
};
extern const SourcePolygonSet kSourcePolygonSets[];
extern const int kSourcePolygonSetCount;

// The job options page's rules that need no window: the staple choices of
// each model class and what a staple choice does to binding and two-sided
// printing.
#include "job_options_page.h"

#include <win/devmode.h>

#include <gtest/gtest.h>

namespace {

// Runs two functions over tables of rows, with no window involved. StapleChoices fills a
// five-entry array from a model's type word, and ApplyStapleBinding takes such a value and
// rewrites binding, nup and duplex in place. The staple bits link the two tests: the first fixes
// which bits a class uses, the second shows that the left staple of each class has the same
// effect.
TEST(JobOptionsPage, EachModelClassStaplesWithItsOwnBits) {
  struct Row {
    const char* what;
    WORD infoType;
    // The punch bit 0x1 stays in place while the staple bits move up four places per class:
    // 0x10000 becomes 0x100000, then 0x1000000.
    DWORD choices[5];
  } rows[] = {
      {"plain model", 0, {0, 1, 0x10001, 0x10000, 0x20000}},
      {"class bit 1", 0x2, {0, 1, 0x100001, 0x100000, 0x200000}},
      {"class bit 2 wins over bit 1", 0x6, {0, 1, 0x1000001, 0x1000000, 0x2000000}},
      {"bit 0 is no class", 0x1, {0, 1, 0x10001, 0x10000, 0x20000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DWORD choices[5] = {};
    StapleChoices(row.infoType, choices);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(choices[i], row.choices[i]) << "entry " << i;
  }
}

TEST(JobOptionsPage, AStapleChoiceMovesBindingAndTwoSidedPrintingToItsEdge) {
  struct Row {
    const char* what;
    DWORD staple;
    WORD binding;
    short duplex;
    WORD bindingAfter;
    WORD nupAfter;
    short duplexAfter;
  } rows[] = {
      {"left staple with a top binding", 0x10000, 18, DMDUP_HORIZONTAL, 17, 17, DMDUP_VERTICAL},
      {"left staple of class 1 with binding 20", 0x100000, 20, DMDUP_SIMPLEX, 17, 17, DMDUP_SIMPLEX},
      {"left staple with a left binding keeps both", 0x1000000, 17, DMDUP_VERTICAL, 17, 5, DMDUP_VERTICAL},
      {"top staple with a left binding", 0x20000, 17, DMDUP_VERTICAL, 18, 18, DMDUP_HORIZONTAL},
      {"top staple with binding 19", 0x2000000, 19, DMDUP_HORIZONTAL, 18, 18, DMDUP_HORIZONTAL},
      {"punch only changes nothing", 0x1, 18, DMDUP_HORIZONTAL, 18, 5, DMDUP_HORIZONTAL},
      {"no finishing changes nothing", 0, 17, DMDUP_VERTICAL, 17, 5, DMDUP_VERTICAL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // No staple writes 5, so a nup that is still 5 was left alone; when the binding moves, nup
    // gets the same 17 or 18.
    WORD binding = row.binding, nup = 5;
    short duplex = row.duplex;
    ApplyStapleBinding(row.staple, &binding, &nup, &duplex);
    EXPECT_EQ(binding, row.bindingAfter);
    EXPECT_EQ(nup, row.nupAfter);
    EXPECT_EQ(duplex, row.duplexAfter);
  }
}

}  // namespace

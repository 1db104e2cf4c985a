// The setup page's feeders over the sample model: the layout preview's
// messages for given settings, as an exact table and as the preview
// receives them through the window manager, and the summary texts in both
// measurement systems and in German.
#include "preview_feeders.h"
#include "custom_controls.h"
#include "layout_preview.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "model_lookup.h"
#include "private_devmode.h"

#include "../uiplugin/model_fixture.h"

#include <win/user.h>
#include <winplat/testctl.h>
#include <winplat/ui_host.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace model_test;

// A window procedure gets no pointer to the fixture, so the recording goes through this global.
// Whoever sends must clear it first, since nothing else empties it between cases.
std::vector<PreviewMessage> g_received;

// Keeps the preview's messages in the order they arrive and answers 0. Anything outside 4375 to
// 4401, such as the creation messages, must still reach DefWindowProcW, or the window could not be
// created.
LRESULT CALLBACK RecordingPreview(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= 4375 && msg <= 4401) {
    g_received.push_back(PreviewMessage{msg, wParam, lParam});
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Turns a message into text so that a failed comparison shows the number in decimal and both
// parameters in hex. An lParam of -1 is sign-extended first and prints as ffffffffffffffff. Three
// numbers take at most 49 bytes with the terminator, well inside the buffer.
std::string Row(const PreviewMessage& m) {
  char b[96];
  std::snprintf(b, sizeof b, "%u %#llx %#llx", m.message, static_cast<unsigned long long>(m.wParam),
                static_cast<unsigned long long>(m.lParam));
  return b;
}

// Packs two values as the protocol does, a in the low word and b in the high word: Pair(2100,
// 2970) is 0x0B9A0834. Nothing masks a, so it must stay below 0x10000 or it would spill into b.
constexpr LPARAM Pair(DWORD a, DWORD b) { return static_cast<LPARAM>(a | (b << 16)); }

// The settings form a chain of pointers: context_ points to params_, which points to dm_ and
// part_. A test changes those two members in place and the next feeder call sees the change, with
// nothing to pass on.
class PreviewFeeders : public ModelDataTest {
 protected:
  void SetUp() override {
    // Loaded before the lookup on the next line, which asks for the same model by name.
    LoadModelData(kSample, FALSE);
    const PrinterInfoRecord* info = GetLocalizedPrinterInfo(kSample);
    ASSERT_NE(info, nullptr);
    context_.model = *info;
    // Opened as a data file, so its resources can be read but none of its code runs. TearDown
    // frees the handle.
    strings_ = LoadLibraryExW(u"BRNTSLOC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(strings_, nullptr);
    context_.stringLibrary = strings_;
    // A made-up handle that merely has to come back unchanged as the wParam of message 4398. The
    // test with the real preview puts a loaded module here instead.
    context_.dialogLibrary = reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0x5000));
    params_.cbSize = sizeof params_;
    params_.pPublicDM = &dm_;
    params_.pOEMDM = &part_;
    context_.params = &params_;
    // A4 portrait, one page per sheet, the sample's usual job.
    dm_.dmSize = sizeof dm_;
    dm_.dmOrientation = DMORIENT_PORTRAIT;
    dm_.dmPaperSize = 9;
    dm_.dmPaperWidth = 2100;
    dm_.dmPaperLength = 2970;
    dm_.dmDefaultSource = 7;
    dm_.dmDuplex = DMDUP_SIMPLEX;
    part_.dwLayoutType = kLayoutPagesPerSheet;
    part_.dwPagesPerSheet = 1;
    part_.dwPagesAcross = 1;
    part_.dwPagesDown = 1;
    // The low word holds the order used in portrait, the high word the one used in landscape. The
    // bits 1, 2, 4 and 8 become orders 1 to 4 in the protocol, so this is order 1 either way.
    part_.dwPageOrder = 0x00010001;
    // Minus one stands for no signature limit and travels unchanged to the lParam of message 4400.
    part_.lBookletSignature = -1;
    part_.lPosterPages = 4;
    part_.lPosterAcross = 2;
    part_.lPosterDown = 2;
    // Matters for layouts that turn the sheet: it decides which way binding edges and staples turn
    // with it. A 2-up job bound at 17 reports edge 2 with this value and edge 4 with 0.
    part_.wLandscapeDirection = 1;
    part_.wColorPrinting = 1;
    // Shown in the settings summary as "Fine (600 dpi)".
    part_.sResolution = -3;
  }
  void TearDown() override {
    // TearDown also runs when an assertion stops SetUp early, so the library may never have been
    // loaded.
    if (strings_) FreeLibrary(strings_);
  }

  // Asks for the poster orientation first, because the feeder takes it as an argument and sends it
  // as the wParam of message 4395: 1 for portrait tiles, 2 for landscape ones. The fixture's
  // poster flags are 0, which gives 2.
  std::vector<PreviewMessage> Messages() {
    return LayoutPreviewMessages(&context_, ChoosePosterOrientation(&dm_, &part_, &context_.model));
  }
  // Builds the whole sequence again on each call, so it reflects the settings of the moment. A
  // step of 0 or past the end yields -999, which no case expects, so a shortened sequence fails
  // the comparison instead of reading out of bounds.
  LPARAM Step(int step) {  // 1-based, as the protocol is numbered
    std::vector<PreviewMessage> m = Messages();
    return step == 0 || step > static_cast<int>(m.size()) ? -999 : m[step - 1].lParam;
  }
  // The same for wParam, with 0xDEAD as the value no case expects.
  WPARAM StepW(int step) {
    std::vector<PreviewMessage> m = Messages();
    return step == 0 || step > static_cast<int>(m.size()) ? 0xDEAD : m[step - 1].wParam;
  }
  // The fixture's settings with one case's changes; the next case starts
  // from the fixture's again.
  void Apply(const std::function<void(DEVMODEW&, PrivateDevmode&)>& set) {
    // The first call saves the settings as they are then, so changes a test makes before it belong
    // to the base, while later ones are undone by the next call.
    if (!base_) base_.emplace(dm_, part_);
    // Assigned in place: the addresses held in params_ stay valid.
    dm_ = base_->first;
    part_ = base_->second;
    set(dm_, part_);
  }
  // The length is counted in characters. The longest text expected here, the fit from A4 to Letter
  // with its scale, has 50. The buffer starts uninitialised, so the feeder has to terminate it
  // even when there is nothing to say.
  std::u16string PaperSummary() {
    WCHAR t[64];
    FormatPaperSummary(&context_, t, 64);
    return t;
  }
  // The bits of sections add up: 1 gives the lines for paper, source and media, 2 the print
  // quality, 4 the colour. The text keeps the order paper, colour, quality whatever bits are set.
  std::u16string SettingsSummary(DWORD sections) {
    WCHAR t[769];
    FormatSettingsSummary(&context_, sections, t, 769);
    return t;
  }
  // Despite the feeder's name, the text tells the source of the cover page and not that of the
  // job.
  std::u16string CoverSummary() {
    WCHAR t[64];
    FormatSourceSummary(&context_, t, 64);
    return t;
  }

  DEVMODEW dm_{};
  PrivateDevmode part_{};
  OEMUIPSPARAM params_{};
  UiContext context_{};
  HMODULE strings_ = nullptr;
  // Empty until the first Apply. GoogleTest makes a new fixture object for each test, so a base
  // never carries over into another one.
  std::optional<std::pair<DEVMODEW, PrivateDevmode>> base_;
};

// Four pages per sheet on A4 in the LLRR order, bound on the left with a
// 5 mm gutter, long-edge duplex, in colour: every message, in order.
TEST_F(PreviewFeeders, TheWholeProtocolForFourPagesPerSheet) {
  part_.dwPagesPerSheet = 4;
  part_.dwPagesAcross = 2;
  part_.dwPagesDown = 2;
  part_.dwPageOrder = 0x00020002;
  // Edges 17 to 20 are reported as 1 to 4 when the sheet is not turned, so 17 arrives as 1 in
  // message 4383.
  part_.wBindingEdgeNup = 17;
  part_.wGutterNup = 50;
  // Differs from the n-up gutter on purpose: the 50 expected in message 4383 shows that the
  // booklet's value is not taken in this layout.
  part_.wGutterBooklet = 120;
  dm_.dmDuplex = DMDUP_VERTICAL;
  // Each row is the message number, wParam and lParam. A4 appears twice with different sizes: 4375
  // carries the job's paper worked out from the model, 2099 x 2969, while 4384 carries the output
  // size from the DEVMODE, 2100 x 2970, all in tenths of a millimetre.
  const std::vector<PreviewMessage> expected = {
      {4385, 0, 0},                 // pages per sheet
      {4378, 0, Pair(2970, 4318)},  // the sample's custom-size limits
      {4376, 0, 1},                 // portrait
      {4375, 0, Pair(2099, 2969)},  // A4 from its 300-dpi size
      {4377, 0, 1},                 //
      {4379, 0, Pair(0x0202, 2)},   // 2 x 2, LLRR
      {4384, 0, Pair(2100, 2970)},  // the DEVMODE's A4
      {4381, 0, 0},                 // plain paper
      {4382, 1, 0},                 // long edge
      {4383, 1, 50},                // left, 5 mm
      {4386, 0, 0},                 // no staple
      {4396, 0, 0},                 //
      {4397, 0, 0},                 //
      {4390, 4, Pair(2, 2)},        // poster of 4
      {4392, 0, 0},                 //
      {4393, 0, 0},                 //
      {4394, 0, 0},                 //
      {4395, 2, 0},                 // neither automatic nor portrait tiles
      {4398, 0x5000, 0},            // the dialog library
      {4399, 1, 0},                 // colour
      {4400, 0, -1},                // no signature limit
      {4401, 1, 0},                 //
      {4380, 1, 0},                 // repaint, last
  };
  std::vector<PreviewMessage> got = Messages();
  // Must stop the test on a mismatch, because the loop indexes expected by the length of got.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    EXPECT_EQ(Row(got[i]), Row(expected[i]));
  }
}

// What one setting changes in the protocol: the step and its value.
TEST_F(PreviewFeeders, EachSettingReachesItsStep) {
  // One change to the settings and the one parameter it should show up in. The page order is a
  // good example: 0x00080001 gives 4 in landscape, from the 8 in its high word, and 0x00010008
  // gives 4 in portrait, from the low word. With no bit set it falls back to 1, and 2-up in
  // landscape gives 2 whatever the bits say.
  struct Case {
    const char* name;
    std::function<void(DEVMODEW&, PrivateDevmode&)> set;
    // A position in the sequence and not a message number: step 6 is message 4379, step 10 is
    // 4383. Adding or moving a message shifts the steps of all later cases.
    int step;
    bool wParam;  // the value is in wParam, else in lParam
    LPARAM expected;
  };
  // Takes the grid as the settings store it. In portrait an uneven grid is sent turned, with the
  // columns in the high byte: 1 across and 2 down becomes 0x0201. In landscape the same grid goes
  // out unturned as 0x0102.
  auto nup = [](PrivateDevmode& p, DWORD n, DWORD across, DWORD down) {
    p.dwPagesPerSheet = n;
    p.dwPagesAcross = across;
    p.dwPagesDown = down;
  };
  // Edges and staple corners are numbered 1 to 4 and move with the sheet. A 2-up sheet adds 1 with
  // landscape direction 1 and 3 with direction 0; a reversed portrait adds 2; past 4 the count
  // starts again at 1. The staple's high word holds a corner in each group of four bits: 0x200000
  // is corner 2 in the second group, becomes 3 and is sent as 0x30, or 48. In the third group,
  // 0x2000000 with direction 0 goes from 2 to 5, wraps to 1 and gives 0x100, or 256.
  const Case cases[] = {
      {"booklet", [](auto&, auto& p) { p.dwLayoutType = 1; }, 1, true, 1},
      {"poster", [](auto&, auto& p) { p.dwLayoutType = 2; }, 1, true, 2},
      {"unknown layout passes as it is", [](auto&, auto& p) { p.dwLayoutType = 7; }, 1, true, 7},
      {"landscape limits turned", [](auto& d, auto&) { d.dmOrientation = 2; }, 2, false, Pair(4318, 2970)},
      {"landscape job paper turned", [](auto& d, auto&) { d.dmOrientation = 2; }, 4, false, Pair(2969, 2099)},
      {"a size the user gives is the DEVMODE's",
       [](auto& d, auto&) { d.dmPaperSize = 256, d.dmPaperWidth = 1000, d.dmPaperLength = 2000; }, 4, false,
       Pair(1000, 2000)},
      {"a paper the model lacks is the DEVMODE's",
       [](auto& d, auto&) { d.dmPaperSize = 999, d.dmPaperWidth = 1234, d.dmPaperLength = 2345; }, 4, false,
       Pair(1234, 2345)},
      {"2-up portrait: wide grid", [&](auto&, auto& p) { nup(p, 2, 1, 2), p.dwPageOrder = 0x00040001; }, 6, false,
       Pair(0x0201, 1)},
      {"2-up RL: order 3", [&](auto&, auto& p) { nup(p, 2, 1, 2), p.dwPageOrder = 0x00040004; }, 6, false,
       Pair(0x0201, 3)},
      {"2-up in landscape: order 2 always",
       [&](auto& d, auto& p) { d.dmOrientation = 2, nup(p, 2, 1, 2), p.dwPageOrder = 0x00080008; }, 6, false,
       Pair(0x0102, 2)},
      {"6-up landscape by the high word",
       [&](auto& d, auto& p) { d.dmOrientation = 2, nup(p, 6, 2, 3), p.dwPageOrder = 0x00080001; }, 6, false,
       Pair(0x0203, 4)},
      {"16-up RRLL", [&](auto&, auto& p) { nup(p, 16, 4, 4), p.dwPageOrder = 0x00010008; }, 6, false, Pair(0x0404, 4)},
      {"no order bit: LRLR", [&](auto&, auto& p) { nup(p, 4, 2, 2), p.dwPageOrder = 0; }, 6, false, Pair(0x0202, 1)},
      {"fit to Letter",
       [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 1, p.wFitPaperWidth = 2159, p.wFitPaperLength = 2794; },
       7, false, Pair(2159, 2794)},
      {"fit target turned to the job's shape",
       [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 1, p.wFitPaperWidth = 2794, p.wFitPaperLength = 2159; },
       7, false, Pair(2159, 2794)},
      {"fit in landscape",
       [](auto& d, auto& p) {
         // The fit target is turned to lie as the job does, however its sides were stored: 2159 x
         // 2794 is sent as 2794 x 2159 here, while in portrait 2794 x 2159 is sent as 2159 x 2794.
         d.dmOrientation = 2, p.dwFitFlags = 1, p.wFitPaperWidth = 2159, p.wFitPaperLength = 2794;
       },
       7, false, Pair(2794, 2159)},
      {"output in landscape", [](auto& d, auto&) { d.dmOrientation = 2; }, 7, false, Pair(2970, 2100)},
      {"Com-10 is kind 1", [](auto& d, auto&) { d.dmPaperSize = 20; }, 8, true, 1},
      {"postcard is kind 2", [](auto& d, auto&) { d.dmPaperSize = 43; }, 8, true, 2},
      {"double postcard is kind 3", [](auto& d, auto&) { d.dmPaperSize = 82; }, 8, true, 3},
      {"Chou 3 is an envelope", [](auto& d, auto&) { d.dmPaperSize = 73; }, 8, true, 4},
      {"the user's size, special when asked", [](auto& d, auto& p) { d.dmPaperSize = 256, p.wPaperKind = 1; }, 8, true,
       4},
      {"the user's size, plain otherwise", [](auto& d, auto&) { d.dmPaperSize = 256; }, 8, true, 0},
      {"the fit target's kind", [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 20; }, 8, true, 1},
      {"a paper the model lacks is plain", [](auto& d, auto&) { d.dmPaperSize = 999; }, 8, true, 0},
      {"short-edge duplex", [](auto& d, auto&) { d.dmDuplex = DMDUP_HORIZONTAL; }, 9, true, 2},
      {"one-sided", [](auto& d, auto&) { d.dmDuplex = DMDUP_SIMPLEX; }, 9, true, 0},
      {"2-up bound at 17", [&](auto&, auto& p) { nup(p, 2, 1, 2), p.wBindingEdgeNup = 17, p.wLandscapeDirection = 0; },
       10, true, 4},
      {"2-up bound at 17, landscape direction 1", [&](auto&, auto& p) { nup(p, 2, 1, 2), p.wBindingEdgeNup = 17; }, 10,
       true, 2},
      {"4-up bound at 17", [&](auto&, auto& p) { nup(p, 4, 2, 2), p.wBindingEdgeNup = 17; }, 10, true, 1},
      {"4-up bound at 17, reversed",
       [&](auto&, auto& p) { nup(p, 4, 2, 2), p.wBindingEdgeNup = 17, p.wPortraitDirection = 1; }, 10, true, 3},
      {"4-up bound at 20", [&](auto&, auto& p) { nup(p, 4, 2, 2), p.wBindingEdgeNup = 20; }, 10, true, 4},
      {"an edge out of range is no binding", [&](auto&, auto& p) { nup(p, 4, 2, 2), p.wBindingEdgeNup = 21; }, 10, true,
       0},
      {"booklet bound", [](auto&, auto& p) { p.dwLayoutType = 1, p.wBindingEdgeBooklet = 0x11; }, 10, true, 1},
      {"booklet gutter", [](auto&, auto& p) { p.dwLayoutType = 1, p.wGutterBooklet = 120, p.wGutterNup = 50; }, 10,
       false, 120},
      {"staple top-left", [](auto&, auto& p) { p.dwStapleChoice = 0x10001; }, 11, true, 1},
      {"staple side", [](auto&, auto& p) { p.dwStapleChoice = 0x10001; }, 11, false, 1},
      {"staple side turned", [&](auto&, auto& p) { nup(p, 2, 1, 2), p.dwStapleChoice = 0x1; }, 11, false, 2},
      {"staple side reversed", [](auto&, auto& p) { p.dwStapleChoice = 0x1, p.wPortraitDirection = 1; }, 11, false, 3},
      {"staple, second unit", [&](auto&, auto& p) { nup(p, 2, 1, 2), p.dwStapleChoice = 0x200000; }, 11, true, 48},
      {"staple, third unit",
       [&](auto&, auto& p) { nup(p, 2, 1, 2), p.wLandscapeDirection = 0, p.dwStapleChoice = 0x1000000; }, 11, true,
       1024},
      {"staple wraps past 4",
       [&](auto&, auto& p) { nup(p, 2, 1, 2), p.wLandscapeDirection = 0, p.dwStapleChoice = 0x2000000; }, 11, true,
       256},
      {"right to left", [](auto&, auto& p) { p.dwBookletFlags = 0x2; }, 12, true, 1},
      {"two pages per booklet page", [](auto&, auto& p) { p.dwBookletFlags = 0x20; }, 13, true, 1},
      {"custom poster as 0xFFFF", [](auto&, auto& p) { p.lPosterPages = -1, p.lPosterAcross = 3, p.lPosterDown = 2; },
       14, true, 0xFFFF},
      {"custom poster grid", [](auto&, auto& p) { p.lPosterPages = -1, p.lPosterAcross = 3, p.lPosterDown = 2; }, 14,
       false, Pair(3, 2)},
      {"poster of 2, portrait", [](auto&, auto& p) { p.lPosterPages = 2; }, 14, false, Pair(1, 2)},
      {"poster of 2, landscape", [](auto& d, auto& p) { d.dmOrientation = 2, p.lPosterPages = 2; }, 14, false,
       Pair(2, 1)},
      {"poster of 9", [](auto&, auto& p) { p.lPosterPages = 9; }, 14, false, Pair(3, 3)},
      {"crop marks", [](auto&, auto& p) { p.dwPosterFlags = 0x4; }, 15, true, 1},
      {"overlap", [](auto&, auto& p) { p.dwPosterFlags = 0x8; }, 16, true, 1},
      {"overlap margin", [](auto&, auto& p) { p.lOverlapMargin = 150; }, 17, true, 150},
      {"portrait tiles chosen", [](auto&, auto& p) { p.dwPosterFlags = 0x2; }, 18, true, 1},
      {"monochrome", [](auto&, auto& p) { p.wColorPrinting = 0; }, 20, true, 0},
      {"signature 3", [](auto&, auto& p) { p.lBookletSignature = 3; }, 21, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the fixture's settings again, so the order of the cases does not matter.
    Apply(c.set);
    if (c.wParam) {
      EXPECT_EQ(StepW(c.step), static_cast<WPARAM>(c.expected));
    } else {
      EXPECT_EQ(Step(c.step), c.expected);
    }
  }
}

// Through the window manager: the preview gets the same messages, and the
// poster's orientation flag and radio buttons follow what it is sent.
TEST_F(PreviewFeeders, ThePreviewHearsTheProtocolAndThePosterButtonsFollow) {
  // The class is registered without a module handle, so it has to be unregistered with a null one
  // as well.
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingPreview;
  wc.lpszClassName = u"TstRecordingPreview";
  ASSERT_NE(RegisterClassW(&wc), 0);
  // The page needs no dialog: the item functions find a child by its identifier under any parent
  // window. It stays hidden, since this test reads messages and button states, not pixels.
  HWND page = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument is its identifier. The update sends to item 30, so the
  // recorder has to carry that number to be heard.
  HWND preview = CreateWindowExW(0, u"TstRecordingPreview", u"", WS_CHILD, 0, 0, 100, 100, page,
                                 reinterpret_cast<HMENU>(30), nullptr, nullptr);
  HWND portrait = CreateWindowExW(0, u"Button", u"", WS_CHILD | BS_RADIOBUTTON, 0, 0, 10, 10, page,
                                  reinterpret_cast<HMENU>(812), nullptr, nullptr);
  HWND landscape = CreateWindowExW(0, u"Button", u"", WS_CHILD | BS_RADIOBUTTON, 0, 0, 10, 10, page,
                                   reinterpret_cast<HMENU>(813), nullptr, nullptr);
  ASSERT_TRUE(page && preview && portrait && landscape);
  struct Case {
    const char* name;
    LONG across, down;
    DWORD flags;
    // The orientation expected in message 4395, 1 for portrait tiles and 2 for landscape.
    WPARAM sent;
    DWORD flagsAfter;
    int checked;  // 812, 813 or 0 when neither was touched
  };
  // Flag 0x1 asks for the automatic choice and 0x2 stands for portrait tiles. In the first case 2
  // across and 1 down calls for portrait, so 0x1 becomes 0x3 and button 812 is checked. The third
  // case begins with 0x3, which already agrees, so the buttons are left alone. Without 0x1 the
  // grid has no say and 0x2 alone decides.
  const Case cases[] = {
      {"automatic, two across: portrait tiles, flag set", 2, 1, 0x1, 1, 0x3, 812},
      {"automatic, two down: landscape tiles, flag cleared", 1, 2, 0x3, 2, 0x1, 813},
      {"automatic and in line: nothing touched", 2, 1, 0x3, 1, 0x3, 0},
      {"chosen portrait", 2, 2, 0x2, 1, 0x2, 0},
      {"chosen landscape", 2, 2, 0x0, 2, 0x0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both start unchecked, so an update that leaves the buttons alone can be told from one that
    // sets them.
    CheckDlgButton(page, 812, BST_UNCHECKED);
    CheckDlgButton(page, 813, BST_UNCHECKED);
    // A custom poster takes its grid from the two fields below. With a fixed count the count
    // decides: a poster of 9 is sent as 3 x 3 although the fixture's fields say 2 x 2.
    part_.lPosterPages = -1;
    part_.lPosterAcross = c.across;
    part_.lPosterDown = c.down;
    part_.dwPosterFlags = c.flags;
    g_received.clear();
    UpdateLayoutPreview(page, &context_);
    EXPECT_EQ(part_.dwPosterFlags, c.flagsAfter);
    EXPECT_EQ(IsDlgButtonChecked(page, 812), c.checked == 812 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, 813), c.checked == 813 ? BST_CHECKED : BST_UNCHECKED);
    // Built after the update, so that it reads the poster flags as the update left them.
    std::vector<PreviewMessage> expected = LayoutPreviewMessages(&context_, static_cast<int>(c.sent));
    ASSERT_EQ(g_received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Row(g_received[i]), Row(expected[i])) << "step " << i + 1;
    // Index 17 is step 18. The loop above compares the feeder with itself, so these two lines
    // check the orientation against the case's own values.
    EXPECT_EQ(g_received[17].message, 4395u);
    EXPECT_EQ(g_received[17].wParam, c.sent);
  }
  // Destroys the three children too. This has to come first, because a class cannot be
  // unregistered while a window of it exists.
  DestroyWindow(page);
  UnregisterClassW(u"TstRecordingPreview", nullptr);
}

// From the private part to the picture: the feeder fills the real preview
// with the driver's pictures, and the preview shows what was asked.
TEST_F(PreviewFeeders, TheFeederDrivesTheRealPreview) {
  // Has to come before the preview is created, since that needs the control's window class.
  ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
  HMODULE pictures = LoadLibraryExW(u"BRNTRLOC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(pictures, nullptr);
  // Replaces the fixture's made-up handle, as the real control needs a module it can load pictures
  // from.
  context_.dialogLibrary = pictures;
  // Visible, unlike the page of the recording test, because the pixels are read back below.
  // Clipping the children keeps the page's own painting off the preview.
  HWND page = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 240, 220, nullptr,
                              nullptr, nullptr, nullptr);
  HWND preview = CreateWindowExW(0, u"ZEMLAYOUTPREVIEW_CTL", u"", WS_CHILD | WS_VISIBLE, 10, 10, 220, 200, page,
                                 reinterpret_cast<HMENU>(30), nullptr, nullptr);
  ASSERT_NE(preview, nullptr);
  // Stored as 2 across and 3 down. On portrait paper the sheet is turned, which makes it 3 across
  // and 2 down, hence the code 0x0302 below.
  part_.dwPagesPerSheet = 6;
  part_.dwPagesAcross = 2;
  part_.dwPagesDown = 3;
  part_.dwPageOrder = 0x00080008;  // RRLL
  dm_.dmDuplex = DMDUP_VERTICAL;
  UpdateLayoutPreview(page, &context_);
  LayoutPreviewState s{};
  ASSERT_TRUE(GetLayoutPreviewState(preview, &s));
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.nupCode, 0x0302) << "three across, two down: the sheet turned";
  EXPECT_EQ(s.pageOrder, 4);
  EXPECT_EQ(s.duplex, 1);
  EXPECT_EQ(s.outputWidth, 2100);
  EXPECT_EQ(s.outputHeight, 2970);
  EXPECT_EQ(s.limitWidth, 2970);
  EXPECT_EQ(s.limitHeight, 4318);
  EXPECT_EQ(s.resourceModule, pictures);
  EXPECT_EQ(s.colour, 1u);
  EXPECT_EQ(s.a3Frame, 1u);
  // The picture stays in the temporary directory after the test, where it can be looked at.
  const auto dir = std::filesystem::temp_directory_path() / "brnt-ui-pictures";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(winplat::ui::WriteWindowPicture(page, (dir / "layout-fed-6-RRLL.png").string()));
  // Cells three across: each cell's frame crosses a row twice.
  HDC dc = GetDC(preview);
  // The highest count over all rows. Rows that miss the cells have fewer crossings, and one that
  // runs along a horizontal frame line meets one long run per cell instead of two edges, so the
  // maximum comes from a row through the cells' sides.
  int edges = 0;
  for (int y = 0; y < 200; ++y) {
    bool inEdge = false;
    int crossings = 0;
    for (int x = 0; x < 220; ++x) {
      const bool edge = GetPixel(dc, x, y) == RGB(64, 64, 64);
      // Counts where a run of the frame's grey begins, so an edge several pixels wide still counts
      // once.
      if (edge && !inEdge) ++crossings;
      inEdge = edge;
    }
    edges = std::max(edges, crossings);
  }
  ReleaseDC(preview, dc);
  // Two edges for each of three cells. The grid as stored, two across, would give 4.
  EXPECT_EQ(edges, 6) << "three cells side by side on the turned sheet";
  // The preview still holds the picture module and belongs to the custom class, so the window goes
  // before both.
  DestroyWindow(page);
  FreeLibrary(pictures);
  UnregisterCustomControls(nullptr, nullptr);
}

// Covers missing settings and a missing context. The text buffers start uninitialised, so an empty
// result also proves that the feeders write a terminator when they have no text.
TEST_F(PreviewFeeders, NoSettingsNoMessages) {
  context_.params = nullptr;
  EXPECT_TRUE(LayoutPreviewMessages(&context_, 1).empty());
  EXPECT_TRUE(LayoutPreviewMessages(nullptr, 1).empty());
  EXPECT_EQ(PaperSummary(), u"");
  EXPECT_EQ(SettingsSummary(7), u"");
  EXPECT_EQ(CoverSummary(), u"");
}

TEST_F(PreviewFeeders, PaperSummary) {
  struct Case {
    const char* name;
    std::function<void(DEVMODEW&, PrivateDevmode&)> set;
    std::u16string text;
  };
  // The scale is the smaller ratio of the sides, cut to whole percent: from A4 to Letter,
  // 2159/2100 is 1.03 and 2794/2970 is 0.94, so 94%. For A3 both ratios are 1.41. A target without
  // a size leaves the scale out, and an unknown one loses its name but keeps its scale.
  const Case cases[] = {
      {"a listed paper by its name", [](auto&, auto&) {}, u"A4"},
      {"no paper id is the first paper", [](auto& d, auto&) { d.dmPaperSize = 0; }, u"A4"},
      {"the user's size in millimetres",
       [](auto& d, auto& p) { d.dmPaperSize = 256, p.wCustomShortEdge = 1000, p.wCustomLongEdge = 2000; },
       u"User defined 100.0 x 200.0mm"},
      {"the user's size in inches",
       [](auto& d, auto& p) {
         // The user's size comes from the private part's edges in tenths of a millimetre, not from
         // the DEVMODE's width and length. Display type 1 shows inches: 1000 is 100 mm, or 3.94,
         // and 2000 is 7.87.
         d.dmPaperSize = 256, p.wCustomShortEdge = 1000, p.wCustomLongEdge = 2000, p.wDispType = 1;
       },
       u"User defined 3.94 x 7.87inch"},
      {"a paper the model lacks, with no user papers", [](auto& d, auto&) { d.dmPaperSize = 999; }, u""},
      {"fit to page, with the scale",
       [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 1, p.wFitPaperWidth = 2159, p.wFitPaperLength = 2794; },
       u"A4 (210 x 297 mm) -> Letter (8.5 x 11 in) ( 94% ) "},
      {"fit to page onto a larger paper",
       [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 8, p.wFitPaperWidth = 2970, p.wFitPaperLength = 4200; },
       u"A4 (210 x 297 mm) -> A3 (297 x 420 mm) ( 141% ) "},
      {"fit target turned to the job's shape",
       [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 1, p.wFitPaperWidth = 2794, p.wFitPaperLength = 2159; },
       u"A4 (210 x 297 mm) -> Letter (8.5 x 11 in) ( 94% ) "},
      {"fit target of no size tells no scale", [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 1; },
       u"A4 (210 x 297 mm) -> Letter (8.5 x 11 in)"},
      {"fit target the model lacks",
       [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 999, p.wFitPaperWidth = 2100, p.wFitPaperLength = 2970; },
       u"A4 (210 x 297 mm) ->  ( 100% ) "},
      {"fit target 0 is the default paper",
       [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 0, p.wFitPaperWidth = 2100, p.wFitPaperLength = 2970; },
       u"A4 (210 x 297 mm) -> A4 (210 x 297 mm) ( 100% ) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(c.set);
    EXPECT_EQ(N(PaperSummary()), N(c.text));
  }
}

TEST_F(PreviewFeeders, SettingsSummaryInItsSections) {
  struct Case {
    const char* name;
    // Bits as for SettingsSummary: 1 paper, 2 quality, 4 colour.
    DWORD sections;
    std::function<void(DEVMODEW&, PrivateDevmode&)> set;
    std::string text;
  };
  // For the cases that test the sections alone and keep the fixture's settings.
  auto none = [](auto&, auto&) {};
  // The paper and colour lines end in a line break and the quality line, being last, does not. So
  // sections 4 alone ends in a break, while 6 and 7 end without one. Unlike the paper summary, a
  // fit to page is told here without its scale.
  const Case cases[] = {
      {"everything", 7, none,
       "Paper size: A4\r\nPaper source: Other tray\r\nMedia type: Printer default\r\nColour: Colour (automatic)\r\n"
       "Print quality: Fine (600 dpi)"},
      {"colour and quality only", 6, none, "Colour: Colour (automatic)\r\nPrint quality: Fine (600 dpi)"},
      {"paper lines and quality", 3, none,
       "Paper size: A4\r\nPaper source: Other tray\r\nMedia type: Printer default\r\nPrint quality: Fine (600 dpi)"},
      {"black and white", 4, [](auto&, auto& p) { p.wColorPrinting = 0; }, "Colour: Black and white\r\n"},
      {"greyscale", 4, [](auto&, auto& p) { p.wColorMode = 2; }, "Colour: Greyscale\r\n"},
      {"1200 dpi", 2, [](auto&, auto& p) { p.sResolution = -4, p.sUiQuality = -4; }, "Print quality: Normal"},
      {"300 dpi", 2, [](auto&, auto& p) { p.sResolution = -1; }, "Print quality: Normal (300 dpi)"},
      {"600 dpi by its flag 0x2", 2, [](auto&, auto& p) { p.sResolution = 600, p.sUiQuality = 600; },
       "Print quality: Photo (600 dpi)"},
      {"tray 3 and thin paper", 1, [](auto& d, auto& p) { d.dmDefaultSource = 259, p.bMediaType = 1; },
       "Paper size: A4\r\nPaper source: Tray 3\r\nMedia type: Thin paper\r\n"},
      {"a paper type as source", 1, [](auto& d, auto&) { d.dmDefaultSource = 513; },
       "Paper size: A4\r\nPaper source: Thin\r\nMedia type: Printer default\r\n"},
      {"no paper id is the model's default", 1, [](auto& d, auto&) { d.dmPaperSize = 0, d.dmDefaultSource = 1; },
       "Paper size: A4\r\nPaper source: Tray 1\r\nMedia type: Printer default\r\n"},
      {"fit to page without the scale", 1,
       [](auto&, auto& p) { p.dwFitFlags = 1, p.lFitPaperId = 1, p.wFitPaperWidth = 2159, p.wFitPaperLength = 2794; },
       "Paper size: A4 (210 x 297 mm) -> Letter (8.5 x 11 in)\r\nPaper source: Other tray\r\nMedia type: Printer "
       "default\r\n"},
      {"the user's size in inches", 1,
       [](auto& d, auto& p) {
         // 2159 and 2794 tenths of a millimetre are exactly 8.50 and 11.00 inches.
         d.dmPaperSize = 256, p.wCustomShortEdge = 2159, p.wCustomLongEdge = 2794, p.wDispType = 1;
       },
       "Paper size: User defined 8.50 x 11.00inch\r\nPaper source: Other tray\r\nMedia type: Printer default\r\n"},
      {"the user's size in millimetres", 1,
       [](auto& d, auto& p) { d.dmPaperSize = 256, p.wCustomShortEdge = 2159, p.wCustomLongEdge = 2794; },
       "Paper size: User defined 215.9 x 279.4mm\r\nPaper source: Other tray\r\nMedia type: Printer default\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(c.set);
    EXPECT_EQ(N(SettingsSummary(c.sections)), c.text);
  }
}

TEST_F(PreviewFeeders, CoverPageSummary) {
  struct Case {
    WORD print, source;
    std::string text;
  };
  // With printing off the text is empty although a source is set. The sources use the same numbers
  // as the job's own: 259 is Tray 3 and 7 is Other tray in the settings summary too.
  const Case cases[] = {
      {0, 1, ""},
      {1, 1, "Cover page : Tray 1"},
      {1, 258, "Cover page : Tray 2"},
      {1, 259, "Cover page : Tray 3"},
      {1, 262, "Cover page : Manual feed"},
      {1, 512, "Cover page : Plain"},
      {1, 7, "Cover page : Other tray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both fields are set in each case, so there is no need to go back to the fixture's settings.
    part_.wCoverPrint = c.print;
    part_.wCoverSource = c.source;
    EXPECT_EQ(N(CoverSummary()), c.text);
  }
}

// The texts come from the string library in the user's language.
TEST_F(PreviewFeeders, SummariesInGerman) {
  // 0x0407 is German as used in Germany. The string library was opened before this, so the
  // language is picked when a text is read and not when the library is loaded.
  winplat::test::SetUserLocale(0x0407);
  part_.wCoverPrint = 1;
  part_.wCoverSource = 259;
  EXPECT_EQ(CoverSummary(), u"Deckblatt : Fach 3");
  EXPECT_EQ(SettingsSummary(6), u"Farbe: Farbe (automatisch)\r\nDruckqualit\u00e4t: Fein (600 dpi)");
  // Puts the locale back for later tests. The checks above are EXPECTs, so this line is reached
  // even when one of them fails.
  winplat::test::ResetMachineSettings();
}

// Each text fits its item: the summaries are cut, never overrun.
TEST_F(PreviewFeeders, TextsAreCutToTheirItems) {
  part_.dwFitFlags = 1;
  part_.lFitPaperId = 1;
  part_.wFitPaperWidth = 2159;
  part_.wFitPaperLength = 2794;
  WCHAR small[10];
  // Fills each WCHAR with 0x5555, a mark that shows whether an element was written.
  std::memset(small, 0x55, sizeof small);
  // Told 8 of the 10 elements: seven characters and the terminator fit, which leaves "A4 (210" and
  // element 8 untouched.
  FormatPaperSummary(&context_, small, 8);
  EXPECT_EQ(std::u16string(small), u"A4 (210");
  EXPECT_EQ(small[8], 0x5555) << "nothing written past the length";
  WCHAR lines[20];
  FormatSettingsSummary(&context_, 7, lines, 20);
  // Nineteen characters and the terminator fill the 20 elements. The cut falls in the middle of
  // the paper line, and the later sections are dropped.
  EXPECT_EQ(std::u16string(lines), u"Paper size: A4 (210");
}

// The page's items get the texts.
TEST_F(PreviewFeeders, TheItemsGetTheTexts) {
  HWND page = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // Item 31 takes the paper text, 32 the settings and 33 the cover page. They start with "old", so
  // that an emptied item can be told from one never written.
  for (int id : {31, 32, 33})
    CreateWindowExW(0, u"Static", u"old", WS_CHILD, 0, 0, 100, 20, page, reinterpret_cast<HMENU>(id), nullptr, nullptr);
  UpdatePaperSummary(page, &context_, 0);
  UpdateSettingsSummary(page, &context_, 4);
  UpdateSourceSummary(page, &context_, 0);
  WCHAR t[200];
  GetDlgItemTextW(page, 31, t, 200);
  EXPECT_EQ(std::u16string(t), u"A4");
  GetDlgItemTextW(page, 32, t, 200);
  EXPECT_EQ(std::u16string(t), u"Colour: Colour (automatic)\r\n");
  GetDlgItemTextW(page, 33, t, 200);
  // The fixture leaves the cover print setting at zero, so the update has to write an empty text
  // over "old".
  EXPECT_EQ(std::u16string(t), u"") << "no cover page: emptied";
  DestroyWindow(page);
}

TEST_F(PreviewFeeders, TestLayoutOrientation) {
  struct Case {
    short orientation;
    DWORD across, down;
    BOOL upright;
  };
  // An uneven grid turns the sheet, so the result is TRUE for portrait with an even grid and for
  // landscape with an uneven one: landscape with 1 x 2 is upright, with 3 x 3 it is not. An
  // orientation of 0 does not count as portrait, so 2 x 2 gives FALSE there.
  const Case cases[] = {{1, 2, 2, TRUE}, {1, 1, 2, FALSE}, {2, 1, 2, TRUE}, {2, 3, 3, FALSE}, {0, 2, 2, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.across) + "x" + std::to_string(c.down));
    dm_.dmOrientation = c.orientation;
    part_.dwPagesAcross = c.across;
    part_.dwPagesDown = c.down;
    EXPECT_EQ(TestLayoutOrientation(&context_), c.upright);
  }
}

}  // namespace

// The colour page's sliders on a page of the test library: a scroll bar
// and a trackbar reporting moves, each held to -50..50 and shown in its
// edit; and the colour adjustment the sample picture is sent.
#include "color_page.h"
#include "../ui/ui_support.h"
#include "dialog_helpers.h"
#include "private_devmode.h"

#include <win/commctrl.h>
#include <win/devmode.h>

#include <memory>
#include <string>

namespace {

// A dialog made from a library template stands in for the driver's page, and its procedure hands
// each WM_HSCROLL to OnAdjustScroll together with the context that WM_INITDIALOG left in
// DWLP_USER. The fixture points that context at its own two devmodes, so the slider test can send
// a scroll message and read the outcome in three places: the devmode field, the edit and the
// thumb. The sample test sends no scroll message; it calls SendColorAdjustToSample with the same
// context and reads the array it fills.
INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* context = reinterpret_cast<UiContext*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(page, DWLP_USER, lParam);
      return TRUE;
    case WM_HSCROLL:
      // The context is still null for a message that comes before WM_INITDIALOG, so it is tested
      // first. lParam carries the window of the control that moved.
      return context && OnAdjustScroll(page, context, wParam, reinterpret_cast<HWND>(lParam));
  }
  return FALSE;
}

class ColorPage : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Loaded as a data file: only the resources are wanted, and none of the library's code runs.
    library_ = LoadLibraryExW(u"TstDlgHelpers.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library_, nullptr);
    context_ = std::make_unique<UiContext>();
    context_->stringLibrary = library_;
    params_.pOEMDM = &private_;
    params_.pPublicDM = &public_;
    context_->params = &params_;
    HRSRC res = FindResourceW(library_, MAKEINTRESOURCEW(3010), RT_DIALOG);
    ASSERT_NE(res, nullptr);
    auto* dialog = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(library_, res)));
    page_ = CreateDialogIndirectParamW(library_, dialog, nullptr, PageProc, reinterpret_cast<LPARAM>(context_.get()));
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    // The window keeps a raw pointer to context_, so it must go while the fixture's members still
    // exist; they are destroyed only after TearDown.
    if (page_) DestroyWindow(page_);
    if (library_) FreeLibrary(library_);
    UiTest::TearDown();
  }
  HMODULE library_ = nullptr;
  std::unique_ptr<UiContext> context_;
  OEMUIPSPARAM params_{};
  PrivateDevmode private_{};
  DEVMODEW public_{};
  HWND page_ = nullptr;
};

std::u16string TextOf(HWND hwnd) {
  WCHAR text[32] = {};
  GetWindowTextW(hwnd, text, 32);
  return text;
}

TEST_F(ColorPage, SliderMovesAreHeldToTheRangeAndShown) {
  struct Row {
    const char* what;
    int slider;
    int start;  // value the slider is set to first
    WORD code;
    // Positions count from 0 where values count from -50: a drag to 80 stores 80 - 50 = 30, and a
    // drag to 0 stores -50.
    WORD position;  // for thumb tracking
    SHORT stored;
    const char16_t* shown;
  } rows[] = {
      {"scroll bar at 48, a page right", kColorBrightnessSlider, 48, SB_PAGERIGHT, 0, 50, u"50"},
      {"scroll bar at -48, a page left", kColorBrightnessSlider, -48, SB_PAGELEFT, 0, -50, u"-50"},
      {"scroll bar at 10, a line left", kColorBrightnessSlider, 10, SB_LINELEFT, 0, 9, u"9"},
      {"scroll bar dragged to 80", kColorBrightnessSlider, 0, SB_THUMBTRACK, 80, 30, u"30"},
      {"trackbar dragged to 80", kColorSaturationSlider, 0, TB_THUMBTRACK, 80, 30, u"30"},
      {"trackbar dragged to 0", kColorSaturationSlider, 0, TB_THUMBTRACK, 0, -50, u"-50"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The assignment refills the same object, so the pointer in params_ stays good and no value
    // from the row before is left.
    private_ = PrivateDevmode{};
    RememberAdjustments(private_);
    InitAdjustSlider(page_, row.slider, row.start);
    HWND slider = GetDlgItem(page_, row.slider);
    SendMessageW(page_, WM_HSCROLL, MAKEWPARAM(row.code, row.position), reinterpret_cast<LPARAM>(slider));
    const bool brightness = row.slider == kColorBrightnessSlider;
    EXPECT_EQ(brightness ? private_.sColorBrightness : private_.sColorSaturation, row.stored);
    EXPECT_EQ(TextOf(GetDlgItem(page_, brightness ? kColorBrightnessEdit : kColorSaturationEdit)), row.shown);
    const int position =
        brightness ? GetScrollPos(slider, SB_CTL) : static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
    // The message goes straight to the page and never moves the control itself, so a thumb at
    // value + 50 shows that the handler placed it.
    EXPECT_EQ(position, row.stored + 50) << "the thumb where the value is";
  }
}

TEST_F(ColorPage, TheScreenMatchedSampleIsSentDarker) {
  struct Row {
    const char* what;
    WORD color, mode, adjust;
    SHORT brightness;
  } rows[] = {
      {"colour, mode 0, screen matching", 1, 0, 2, 15},
      {"colour, mode 0, data-file matching", 1, 0, 1, 20},
      {"colour, mode 1, screen matching", 1, 1, 2, 20},
      {"monochrome, screen matching", 0, 0, 2, 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    private_.wColorPrinting = row.color;
    private_.wColorMode = row.mode;
    private_.wColorAdjust = row.adjust;
    // No row expects -1, so a slot that was not written stands out.
    SHORT buffer[7] = {-1, -1, -1, -1, -1, -1, -1};
    // Only colour 1, mode 0 and adjust 2 together turn 20 into 15; each other row changes one of
    // the three and keeps 20.
    SendColorAdjustToSample(GetDlgItem(page_, kColorSample), context_.get(), buffer, 20, -7);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(buffer[i], row.brightness);
      EXPECT_EQ(buffer[3 + i], -7);
    }
    EXPECT_EQ(buffer[6], 0) << "no saturation shift";
  }
}

}  // namespace

// The settings-conflict check over a model whose paper and media masks each
// case sets, with the conflict dialog answered through the window manager:
// (model, current settings, change) to (answer, conflict bits, resulting
// settings), the dialog's list, and the source size limits.
#include "setting_conflicts.h"
#include "setting_conflicts_bits.h"

#include "../uiplugin/model_fixture.h"

#include "model_records.h"
#include "model_sources.h"

#include <win/commctrl.h>
#include <win/resource.h>
#include <win/user.h>
#include <winplat/ui_host.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using model_test::kSample;

// Runs the conflict check the way a page does and compares its answer, its conflict bits and the
// settings left in the DEVMODEs. Make puts the masks into the model record and the starting
// settings into fresh structures, Answer queues what the dialog will be told, Check sends the
// request, and Read turns the structures back into a Settings value. The answer has to be queued
// before the check, because the dialog is modal and blocks the caller. Leftover steps are cleared
// afterwards so that they cannot answer a later dialog.
constexpr DWORD kAllSources = 0xFF;
constexpr DWORD kAll = 0x5F0F01FF;  // every source, two-sided, every bin, every finishing
// Takes single abilities away from a model that otherwise has them all: kAllBut(0x100) is
// 0x5F0F00FF, everything but two-sided printing.
constexpr DWORD kAllBut(DWORD bits) { return kAll & ~bits; }

// What the check reads of the model: masks for every paper and every media.
DWORD g_paperMask = kAll;
// Globals because SetMasks receives only the record; Make sets both just before it passes SetMasks
// on.
DWORD g_mediaMask = kAll;
// Every paper and every media gets the same mask. A replacement paper therefore lacks the same
// ability as the one it replaces, which is why some cases end with two-sided printing off as well
// as with the default paper.
void SetMasks(ModelRecord* record) {
  for (DWORD& m : record->dwSourceMask) m = g_paperMask;
  for (MediaTypeRow& row : record->media) row.dwSourceMask = g_mediaMask;
}

// One flat copy of the DEVMODE fields the check can read or change. The defaults describe a job
// without any clash under a full mask, so each case states only what differs.
struct Settings {
  WORD paper = 9;  // A4, the sample's default paper
  SHORT source = 7;
  WORD media = 0;
  SHORT duplex = 1;
  SHORT bin = 0;
  DWORD layout = kLayoutPagesPerSheet;
  DWORD finishing = 0;
  WORD feed = 0;
  WORD cover = 0;
  WORD coverSource = 1;
  WORD coverMedia = 0;
  // In tenths of a millimetre, so 2100 x 2970 is A4.
  WORD customWidth = 2100, customLength = 2970;
  WORD density = 0, lumakrom = 0;
  // Compares every member, so a new one also has to be handled in Make and Read, or its value
  // would be lost on the way.
  bool operator==(const Settings&) const = default;
};

// The custom width and length are not part of the text, so two equal descriptions in a failure
// mean that those two differ.
std::string Describe(const Settings& s) {
  char text[320];
  std::snprintf(text, sizeof text,
                "paper %u source %d media %u duplex %d bin %d layout %u finishing 0x%X feed %u cover %u/%u/%u "
                "density %u lumakrom %u",
                s.paper, s.source, s.media, s.duplex, s.bin, s.layout, s.finishing, s.feed, s.cover, s.coverSource,
                s.coverMedia, s.density, s.lumakrom);
  return text;
}

// Holds the structures a context points to, the two resource libraries, and what the queued step
// saw in the dialog. Each test gets its own object, but the model record lies outside it, so Make
// sets the masks again for each case.
class SettingConflicts : public model_test::ModelDataTest {
 protected:
  // The model data comes first, and the string library has to be loaded before the three name
  // lists that are read from it.
  void SetUp() override {
    ASSERT_EQ(LoadModelData(kSample, FALSE), 0);
    strings_ = LoadLibraryW(u"BRNTSLOC.dll");
    dialogs_ = LoadLibraryW(u"BRNTRLOC.dll");
    ASSERT_NE(strings_, nullptr);
    ASSERT_NE(dialogs_, nullptr);
    LoadSourceNames(strings_);
    LoadPaperTypeNames(strings_);
    LoadPaperNames(strings_);
    // A dialog that no step answers is cancelled and counted, so a case
    // that wrongly opens one fails instead of waiting for ever.
    winplat::ui::WhenStepsRunOut([this]() {
      HWND active = GetActiveWindow();
      // The first four unanswered dialogs are cancelled; after that, or with no active window, the
      // callback gives up by returning false. The cases expect unanswered_ to be 0.
      if (!active || ++unanswered_ > 4) return false;
      PostMessageW(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    });
  }
  // The callback and the queued steps capture this object, so both are removed before it goes
  // away.
  void TearDown() override {
    winplat::ui::ClearSteps();
    winplat::ui::WhenStepsRunOut(nullptr);
    if (strings_) FreeLibrary(strings_);
    if (dialogs_) FreeLibrary(dialogs_);
  }

  // A context over fresh DEVMODEs holding `s`, on the sample model with the
  // masks, id and flags given.
  void Make(const Settings& s, WORD modelId, DWORD caps, DWORD paperMask, DWORD mediaMask) {
    g_paperMask = paperMask;
    g_mediaMask = mediaMask;
    // The record is changed before the context copies its model from it further down.
    ASSERT_TRUE(EditModelRecord(kSample, SetMasks));
    context_ = std::make_unique<UiContext>();
    // All three structures start from zero again, so nothing a previous case stored can show up in
    // this one.
    dm_ = DEVMODEW{};
    part_ = PrivateDevmode{};
    params_ = OEMUIPSPARAM{};
    params_.pPublicDM = &dm_;
    params_.pOEMDM = &part_;
    context_->params = &params_;
    context_->model = *GetLocalizedPrinterInfo(kSample);
    context_->model.wModelID = modelId;
    context_->model.dwCapabilityFlags = caps;
    // The copied model starts without the installed-finisher flag, whatever the sample's data
    // says.
    context_->model.wFinisherType &= ~kFinisherInstalled;
    context_->stringLibrary = strings_;
    context_->dialogLibrary = dialogs_;
    dm_.dmPaperSize = static_cast<short>(s.paper);
    dm_.dmDefaultSource = s.source;
    dm_.dmDuplex = s.duplex;
    part_.bMediaType = static_cast<BYTE>(s.media);
    part_.sOutputBin = s.bin;
    // Only booklet and poster are stored as a layout. Any other value, such as the 4 of the N-up
    // case, is stored as kLayoutPagesPerSheet, so it does not read back as 4.
    part_.dwLayoutType = s.layout == kLayoutBooklet || s.layout == kLayoutPoster ? s.layout : kLayoutPagesPerSheet;
    part_.dwStapleChoice = s.finishing;
    part_.wFeedFlags = s.feed;
    part_.wCoverPrint = s.cover;
    part_.wCoverSource = s.coverSource;
    part_.wCoverThick = s.coverMedia;
    part_.wCustomShortEdge = s.customWidth;
    part_.wCustomLongEdge = s.customLength;
    part_.wColorDensity = s.density;
    part_.wLumakrom = s.lumakrom;
  }

  // The reverse of Make, field by field, except for the layouts that Make folds together.
  Settings Read() const {
    Settings s;
    s.paper = static_cast<WORD>(dm_.dmPaperSize);
    s.source = dm_.dmDefaultSource;
    s.media = part_.bMediaType;
    s.duplex = dm_.dmDuplex;
    s.bin = part_.sOutputBin;
    s.layout = part_.dwLayoutType;
    s.finishing = part_.dwStapleChoice;
    s.feed = part_.wFeedFlags;
    s.cover = part_.wCoverPrint;
    s.coverSource = part_.wCoverSource;
    s.coverMedia = part_.wCoverThick;
    s.customWidth = part_.wCustomShortEdge;
    s.customLength = part_.wCustomLongEdge;
    s.density = part_.wColorDensity;
    s.lumakrom = part_.wLumakrom;
    return s;
  }

  // Queues the answer to the dialog the next check may open; the list's
  // rows are read before the answer is given.
  void Answer(int button) {
    // The results of the previous dialog are wiped here, so a check that opens none leaves 0
    // dialogs and no rows.
    dialogs_shown_ = 0;
    unanswered_ = 0;
    rows_.clear();
    winplat::ui::Step([this]() {
      ++dialogs_shown_;
      // Read inside the step, while the dialog exists; its controls are gone by the time the check
      // returns. Control 2212 is the list and 2211 the heading.
      HWND list = winplat::ui::FindControl(2212);
      if (list) rows_ = ListRows(list);
      heading_ = ItemText(2211);
      if (!picture_.empty()) winplat::ui::WriteWindowPicture(GetActiveWindow(), picture_);
      return true;
    });
    // Queued after the recording step, so the dialog is read before the button closes it.
    winplat::ui::ClickControl(button);
  }

  // Each character outside ASCII becomes one '?', which the German test relies on.
  static std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
  }
  // Gives an empty text when the active dialog has no such control.
  static std::string ItemText(int id) {
    WCHAR text[512] = {};
    if (HWND item = winplat::ui::FindControl(id)) GetWindowTextW(item, text, 512);
    return Narrow(text);
  }
  // Joins the three columns of each row with " | ": the setting, its present value and the value
  // it will get.
  static std::vector<std::string> ListRows(HWND list) {
    std::vector<std::string> rows;
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::string row;
      for (int sub = 0; sub < 3; ++sub) {
        WCHAR text[512] = {};
        LVITEMW item{};
        item.iSubItem = sub;
        item.pszText = text;
        item.cchTextMax = 512;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        row += (sub ? " | " : "") + Narrow(text);
      }
      rows.push_back(row);
    }
    return rows;
  }

  // What a page does: the request, then the check with its settings and
  // the one it changes.
  int Check(WORD kind, WORD value, const Settings& args) {
    // The check learns from this word which setting the user touched, so it has to be stored
    // before the call.
    context_->conflictRequest = ConflictRequest(kind, value);
    // The check wants a position in the model's paper list, not a paper size, so the size is
    // looked up first.
    int index = FindPaperIndex(&context_->model, args.paper);
    // The changed value travels in the arguments while the DEVMODEs still hold the old one. Cover
    // settings have no arguments of their own: they are read from the private part, and a change
    // of the cover source passes the new source as args.source.
    return CheckSettingConflicts(nullptr, context_.get(), index, args.source, args.media, args.duplex, args.bin,
                                 args.layout, 0, args.feed, args.finishing);
  }

  HMODULE strings_ = nullptr, dialogs_ = nullptr;
  std::unique_ptr<UiContext> context_;
  // params_ points to dm_ and part_, and the context points to params_. Make assigns new contents
  // in place, so these pointers stay valid.
  DEVMODEW dm_{};
  PrivateDevmode part_{};
  OEMUIPSPARAM params_{};
  int dialogs_shown_ = 0, unanswered_ = 0;
  std::vector<std::string> rows_;
  // An empty picture_ means that the recording step writes no picture.
  std::string heading_, picture_;
};

// Edits a copy and returns it, so calls can be nested and the base stays as it is. The edits are
// lambdas without captures, which convert to the plain function pointer.
Settings With(Settings s, void (*edit)(Settings&)) {
  edit(s);
  return s;
}

// before goes into the DEVMODEs, args into the call, and after is what the DEVMODEs hold at the
// end. The check stores only the settings that have to give way; the page stores its own change on
// answer 1. That is why after does not show the requested value, even where the user accepts.
struct Case {
  const char* what;
  WORD model;
  DWORD caps;
  DWORD paperMask, mediaMask;
  Settings before;
  WORD kind, value;
  Settings args;  // what the caller passes: the settings with its change
  int button;     // the dialog's answer, when one opens
  int answer;
  ULONGLONG bits;
  Settings after;
};

TEST_F(SettingConflicts, ChangesAgainstTheModelsMasks) {
  const Settings base;
  auto two = [](Settings& s) { s.duplex = 2; };
  const Settings twoSided = With(base, two);
  // With 0x2 missing, source 259 cannot feed the paper and the check moves to source 7, the
  // automatic one. With 0x82 missing the automatic bit 0x80 is gone too, so the source becomes 4,
  // manual feed, and bit 41 joins 0x1. IDOK leads to answer 1 and IDCANCEL to answer 2 with the
  // settings untouched. Where the bits are 0 no dialog opens and the answer is 1.
  const Case cases[] = {
      {"one-sided with a paper that cannot be two-sided: nothing clashes", 8, kCapMPTDuplex, kAllBut(0x100), kAll, base,
       kChangePaper, 1, With(base, [](Settings& s) { s.paper = 1; }), IDOK, 1, 0, base},
      {"two-sided on a paper that cannot: the paper goes back to the default", 8, kCapMPTDuplex, kAllBut(0x100), kAll,
       With(base, [](Settings& s) { s.paper = 1; }), kChangeDuplex, 2,
       With(base, [](Settings& s) { s.paper = 1, s.duplex = 2; }), IDOK, 1, 0x4, base},
      {"the same, declined: nothing changes", 8, kCapMPTDuplex, kAllBut(0x100), kAll,
       With(base, [](Settings& s) { s.paper = 1; }), kChangeDuplex, 2,
       With(base, [](Settings& s) { s.paper = 1, s.duplex = 2; }), IDCANCEL, 2, 0x4,
       With(base, [](Settings& s) { s.paper = 1; })},
      {"two-sided with media that cannot", 8, kCapMPTDuplex, kAll, kAllBut(0x100), base, kChangeDuplex, 2, twoSided,
       IDOK, 1, 0x200, base},
      {"booklet, non-duplex paper, staple: default paper and no finishing, the booklet stays", 8, kCapMPTDuplex,
       kAllBut(0x100), kAll, With(base, [](Settings& s) { s.bin = 17, s.finishing = 0x10000, s.paper = 1; }),
       kChangeBooklet, 0, With(base, [](Settings& s) { s.bin = 17, s.finishing = 0x10000, s.paper = 1, s.layout = 1; }),
       IDOK, 1, 0x10 | 0x200000, With(base, [](Settings& s) { s.bin = 17; })},
      {"output bin 0 with stapling: the finishing needs another bin", 8, kCapMPTDuplex, kAll, kAll,
       With(base, [](Settings& s) { s.bin = 1, s.finishing = 0x10000; }), kChangeOutputBin, 0,
       With(base, [](Settings& s) { s.finishing = 0x10000; }), IDOK, 1, 0x40000,
       With(base, [](Settings& s) { s.bin = 1; })},
      {"a finishing change on bin 0 asks for another bin even when the media cannot punch", 8, kCapMPTDuplex, kAll,
       kAllBut(0x40000000), base, kChangeFinishing, 1, With(base, [](Settings& s) { s.finishing = 1; }), IDOK, 1,
       0x10000 | 0x40000, With(base, [](Settings& s) { s.bin = 18; })},
      {"a paper that lacks the finishing", 8, kCapMPTDuplex, kAllBut(0x40000000), kAll,
       With(base, [](Settings& s) { s.bin = 17; }), kChangeFinishing, 1,
       With(base, [](Settings& s) { s.bin = 17, s.finishing = 1; }), IDOK, 1, 0x8000 | 0x40000,
       With(base, [](Settings& s) { s.bin = 18; })},
      {"the second staple kind on a paper without it", 8, kCapMPTDuplex, kAllBut(0x4000000), kAll,
       With(base, [](Settings& s) { s.bin = 17; }), kChangeFinishing, 2,
       With(base, [](Settings& s) { s.bin = 17, s.finishing = 0x200000; }), IDOK, 1, 0x100000,
       With(base, [](Settings& s) { s.bin = 17, s.paper = 8; })},
      {"bin 17 with a paper the finisher cannot take", 8, kCapMPTDuplex, kAllBut(0x40000), kAll, base, kChangeOutputBin,
       17, With(base, [](Settings& s) { s.bin = 17; }), IDOK, 1, 0x400000, base},
      {"a bin the model does not have", 8, kCapMPTDuplex, kAll, kAll, base, kChangeOutputBin, 5,
       With(base, [](Settings& s) { s.bin = 5; }), IDCANCEL, 2, 0x8 | 0x400, base},
      {"media that cannot reach the output bin", 8, kCapMPTDuplex, kAll, kAllBut(0x20000), base, kChangeMedia, 0, base,
       IDOK, 1, 0x400, With(base, [](Settings& s) { s.bin = 1; })},
      {"media that cannot come from the source", 8, kCapMPTDuplex, kAll, kAllBut(0x80), base, kChangeMedia, 0, base,
       IDOK, 1, 0x20, With(base, [](Settings& s) { s.source = 4; })},
      {"a paper that cannot come from tray 2: the automatic source", 8, kCapMPTDuplex, kAllBut(0x2), kAll,
       With(base, [](Settings& s) { s.source = 259; }), kChangePaper, 1,
       With(base, [](Settings& s) { s.source = 259, s.paper = 1; }), IDOK, 1, 0x1,
       With(base, [](Settings& s) { s.source = 7; })},
      {"...and without the automatic bit: manual feed", 8, kCapMPTDuplex, kAllBut(0x82), kAll,
       With(base, [](Settings& s) { s.source = 259; }), kChangePaper, 1,
       With(base, [](Settings& s) { s.source = 259, s.paper = 1; }), IDOK, 1, 0x1 | (ULONGLONG{1} << 41),
       With(base, [](Settings& s) { s.source = 4; })},
      {"manual feed two-sided without duplex from the tray", 8, 0, kAll, kAll, twoSided, kChangeSource, 4,
       With(twoSided, [](Settings& s) { s.source = 4; }), IDOK, 1, 0x40, base},
      {"manual feed booklet without duplex from the tray", 8, 0, kAll, kAll, base, kChangeBooklet, 0,
       With(base, [](Settings& s) { s.source = 4, s.layout = 1; }), IDOK, 1, 0x100,
       With(base, [](Settings& s) { s.source = 7; })},
      {"punching from the manual feed without long-edge feed", 8, kCapMPTDuplex, kAll, kAll,
       With(base, [](Settings& s) { s.source = 4, s.bin = 17; }), kChangeFinishing, 1,
       With(base, [](Settings& s) { s.source = 4, s.bin = 17, s.finishing = 1; }), IDOK, 1, 0x20000 | 0x40000,
       With(base, [](Settings& s) { s.source = 4, s.bin = 18, s.feed = 2; })},
      {"finisher face down from the manual feed: long-edge feed goes on", 8, kCapMPTDuplex, kAll, kAll,
       With(base, [](Settings& s) { s.source = 4; }), kChangeOutputBin, 18,
       With(base, [](Settings& s) { s.source = 4, s.bin = 18; }), IDOK, 1, 0x80000,
       With(base, [](Settings& s) { s.source = 4, s.feed = 2; })},
      {"paper-type source 514 two-sided to bin 0 on an A3 model", 8, kCapMPTDuplex | kCapA3Printer, kAll, kAll,
       twoSided, kChangeSource, 514, With(twoSided, [](Settings& s) { s.source = 514; }), IDOK, 1, 0x40 | 0x80,
       With(base, [](Settings& s) { s.bin = 1; })},
      {"an envelope from a paper-type source", 8, kCapMPTDuplex, kAll, kAll, base, kChangeSource, 513,
       With(base, [](Settings& s) { s.paper = 20, s.source = 513; }), IDCANCEL, 2, 0x1, base},
      {"poster with the custom paper and punching", 8, kCapMPTDuplex, kAll, kAll,
       With(base, [](Settings& s) { s.paper = 256, s.finishing = 1, s.bin = 17; }), kChangePoster, 0,
       With(base, [](Settings& s) { s.paper = 256, s.finishing = 1, s.bin = 17, s.layout = 2; }), IDOK, 1,
       0x800000 | 0x2000000 | 0x40000, With(base, [](Settings& s) { s.bin = 1; })},
      {"N-up two-sided with a non-duplex paper", 8, kCapMPTDuplex, kAllBut(0x100), kAll,
       With(twoSided, [](Settings& s) { s.paper = 1; }), kChangeNup, 4,
       With(twoSided, [](Settings& s) { s.paper = 1, s.layout = 4; }), IDOK, 1, 0x4, base},
      {"the cover page's source cannot feed the paper: the cover source changes", 8, kCapMPTDuplex, kAllBut(0x2), kAll,
       With(base, [](Settings& s) { s.cover = 1, s.coverSource = 259; }), kChangePaper, 1,
       With(base, [](Settings& s) { s.cover = 1, s.coverSource = 259, s.paper = 1; }), IDOK, 1, ULONGLONG{1} << 32,
       With(base, [](Settings& s) { s.cover = 1, s.coverSource = 4; })},
      {"a cover-source change that cannot feed the paper, declined", 8, kCapMPTDuplex, kAllBut(0x2), kAll,
       With(base, [](Settings& s) { s.cover = 1; }), kChangeCoverSource, 259,
       With(base, [](Settings& s) { s.cover = 1, s.source = 259; }), IDCANCEL, 2, ULONGLONG{1} << 32,
       With(base, [](Settings& s) { s.cover = 1; })},
      {"cover media that cannot be two-sided", 8, kCapMPTDuplex, kAll, kAllBut(0x100),
       With(twoSided, [](Settings& s) { s.cover = 1, s.coverMedia = 0; }), kChangeCoverMedia, 0,
       With(twoSided, [](Settings& s) { s.cover = 1; }), IDOK, 1, (ULONGLONG{1} << 37) | 0x200,
       With(base, [](Settings& s) { s.cover = 1; })},
      {"a negative cover word skips the check", 8, kCapMPTDuplex, kAllBut(0x100), kAll,
       With(base, [](Settings& s) { s.cover = 0xFFFF; }), kChangeDuplex, 2,
       With(twoSided, [](Settings& s) { s.cover = 0xFFFF; }), IDOK, 1, 0,
       With(base, [](Settings& s) { s.cover = 0xFFFF; })},
      {"an unknown change kind names no setting but still resolves", 8, kCapMPTDuplex, kAllBut(0x100), kAll,
       With(twoSided, [](Settings& s) { s.paper = 1; }), 99, 0, With(twoSided, [](Settings& s) { s.paper = 1; }), IDOK,
       1, 0x4, base},
      {"model 21's tray 1 takes a custom paper of 100.0 x 148.0 mm", 21, kCapMPTDuplex, kAll, kAll,
       With(base, [](Settings& s) { s.source = 1, s.customWidth = 1000, s.customLength = 1480; }), kChangePaper, 256,
       With(base, [](Settings& s) { s.source = 1, s.paper = 256; }), IDOK, 1, 0,
       With(base, [](Settings& s) { s.source = 1, s.customWidth = 1000, s.customLength = 1480; })},
      {"...and refuses 99.9 mm: the manual feed", 21, kCapMPTDuplex, kAll, kAll,
       With(base, [](Settings& s) { s.source = 1, s.customWidth = 999, s.customLength = 1480; }), kChangePaper, 256,
       With(base, [](Settings& s) { s.source = 1, s.paper = 256; }), IDOK, 1, 0x1,
       With(base, [](Settings& s) { s.source = 4, s.customWidth = 999, s.customLength = 1480; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.before, c.model, c.caps, c.paperMask, c.mediaMask);
    // Queued even for cases that should open no dialog; the step then never runs and
    // dialogs_shown_ stays 0.
    Answer(c.button);
    EXPECT_EQ(Check(c.kind, c.value, c.args), c.answer);
    EXPECT_EQ(dialogs_shown_, c.bits ? 1 : 0) << "a dialog when, and only when, something clashes";
    EXPECT_EQ(unanswered_, 0);
    // Removes the unused steps of a case without a dialog before the next case queues its own.
    winplat::ui::ClearSteps();
    // The bits stay in the context after the dialog, also when the user declined.
    EXPECT_EQ(context_->conflictBits, c.bits) << std::hex << context_->conflictBits;
    Settings after = Read();
    EXPECT_EQ(after, c.after) << Describe(after) << "\nexpected " << Describe(c.after);
  }
}

// Each row is cancelled, so the list is judged as a proposal and the DEVMODEs must still equal
// before. In the second row the mask lacks 0x82, so tray 2 and the automatic source both fail and
// manual feed is offered. The paper line reads A4 to A4 because the default paper takes the place
// of a paper that is already the default.
TEST_F(SettingConflicts, TheDialogListsWhatMustChange) {
  struct Row {
    const char* what;
    Settings before;
    WORD kind, value;
    Settings args;
    DWORD paperMask;
    std::string heading;
    std::vector<std::string> rows;
    const char* picture;
  } rows[] = {
      {"a booklet with a non-duplex paper and a staple",
       With(Settings{}, [](Settings& s) { s.bin = 17, s.finishing = 0x10000, s.paper = 1; }),
       kChangeBooklet,
       0,
       With(Settings{}, [](Settings& s) { s.bin = 17, s.finishing = 0x10000, s.paper = 1, s.layout = 1; }),
       kAllBut(0x100),
       "Layout: this change cannot be printed with the other settings. To print it, these settings will change:",
       {"Paper size | Letter | A4", "Finishing | Staple | None"},
       "setting_conflicts_booklet.png"},
      {"tray 2 cannot feed the paper, two-sided from the manual feed",
       With(Settings{}, [](Settings& s) { s.source = 259, s.duplex = 2, s.bin = 1; }),
       kChangeOutputBin,
       1,
       With(Settings{}, [](Settings& s) { s.source = 259, s.duplex = 2, s.bin = 1; }),
       kAllBut(0x82 | 0x100),
       "Output tray: this change cannot be printed with the other settings. To print it, these settings will change:",
       {"Paper size | A4 | A4", "Paper source | Tray 2 | Manual feed",
        "Two-sided printing | Two-sided, long edge | "
        "One-sided"},
       "setting_conflicts_source.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Make(row.before, 8, kCapMPTDuplex, row.paperMask, kAll);
    // The folder is created first and the file name added after it. The path has to be complete
    // before the check, since the recording step writes the picture while the dialog is open.
    picture_ = (std::filesystem::temp_directory_path() / "brnt-ui-pictures").string();
    std::filesystem::create_directories(picture_);
    picture_ += std::string("/") + row.picture;
    Answer(IDCANCEL);
    EXPECT_EQ(Check(row.kind, row.value, row.args), kTakeChangeBack);
    winplat::ui::ClearSteps();
    EXPECT_EQ(heading_, row.heading);
    EXPECT_EQ(rows_, row.rows);
    EXPECT_EQ(Read(), row.before) << "cancel changes nothing";
  }
  picture_.clear();
}

// The same clash as the first booklet row above, with the user locale changed before the context
// is made.
TEST_F(SettingConflicts, AGermanUserGetsTheGermanDialog) {
  winplat::test::SetUserLocale(0x0407);
  const Settings before = With(Settings{}, [](Settings& s) { s.bin = 17, s.finishing = 0x10000, s.paper = 1; });
  Make(before, 8, kCapMPTDuplex, kAllBut(0x100), kAll);
  picture_ = (std::filesystem::temp_directory_path() / "brnt-ui-pictures" / "setting_conflicts_german.png").string();
  std::string caption, cancel;
  // Queued ahead of the steps of Answer, so it reads the caption and the button while the dialog
  // is still open. It writes to locals by reference, so it must not outlive this test.
  winplat::ui::Step([&]() {
    WCHAR text[128] = {};
    GetWindowTextW(GetActiveWindow(), text, 128);
    caption = Narrow(text);
    cancel = ItemText(IDCANCEL);
    return true;
  });
  Answer(IDCANCEL);
  EXPECT_EQ(Check(kChangeBooklet, 0, With(before, [](Settings& s) { s.layout = 1; })), kTakeChangeBack);
  winplat::ui::ClearSteps();
  picture_.clear();
  // Set back before the checks, because the ASSERT below would leave the test early and pass the
  // German locale on to the next one.
  winplat::test::SetUserLocale(0x0409);
  EXPECT_EQ(caption, "Druckertreiber");
  EXPECT_EQ(cancel, "Abbrechen");
  // Both umlauts have become '?' in Narrow. The first 26 characters end inside the word, so the
  // rest of the sentence may change freely.
  EXPECT_EQ(heading_.substr(0, 26), "Layout: Diese ?nderung l?s");
  // Fatal, because the next line indexes the second row.
  ASSERT_EQ(rows_.size(), 2u);
  EXPECT_EQ(rows_[1], "Endverarbeitung | Heften | Keine");
}

TEST_F(SettingConflicts, TheDialogAndItsTextsComeInBothLanguages) {
  for (WORD language : {WORD{0x0409}, WORD{0x0407}}) {
    SCOPED_TRACE(language);
    EXPECT_NE(FindResourceExW(dialogs_, RT_DIALOG, MAKEINTRESOURCEW(kConflictDialogTemplate), language), nullptr);
    // Strings are stored in blocks of 16 and looked up by block number, id / 16 + 1: 9200 lies in
    // block 576 and 9219 in block 577. The check proves that the block exists in that language,
    // not that the single string has text.
    for (UINT id : {9200u, 9201u, 9204u, 9219u, 9300u, 9301u, 5404u, 4602u})
      EXPECT_NE(FindResourceExW(strings_, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language), nullptr) << id;
  }
}

// The two colour switches exclude each other. With one on nothing clashes; with both on the dialog
// opens, and accepting it turns off the switch that the request does not name.
TEST_F(SettingConflicts, ExclusiveColourSwitches) {
  Make(With(Settings{}, [](Settings& s) { s.density = 1, s.lumakrom = 1; }), 8, kCapMPTDuplex, kAll, kAll);
  context_->conflictRequest = ConflictRequest(kChangeColorDensity, 1);
  // One answer for both calls: the first opens no dialog and must leave it for the second.
  Answer(IDOK);
  EXPECT_EQ(ShowConflictDialogWithFlag(nullptr, context_.get(), 1, 0), kStoreChange) << "one switch: no dialog";
  EXPECT_EQ(dialogs_shown_, 0);
  EXPECT_EQ(context_->conflictBits, 0u);
  EXPECT_EQ(ShowConflictDialogWithFlag(nullptr, context_.get(), 1, 1), kStoreChange);
  winplat::ui::ClearSteps();
  EXPECT_EQ(dialogs_shown_, 1);
  EXPECT_EQ(context_->conflictBits, 0x8000000u);
  EXPECT_EQ(part_.wColorDensity, 1) << "the user's own switch stays on";
  EXPECT_EQ(part_.wLumakrom, 0);
}

// Sizes are in tenths of a millimetre and a value equal to the limit fits, so 640 x 1050 passes
// while 639 or 1049 fails. With the inch flag one tenth is allowed for: 1049 counts as 1050.
// Sources and models without limits take even 100 x 100.
TEST_F(SettingConflicts, SourceSizeLimits) {
  struct Row {
    const char* what;
    WORD model;
    SHORT source;
    WORD width, length;
    BOOL inch;
    int fits;
  } rows[] = {
      {"model 21 tray 258 at its smallest", 21, 258, 640, 1050, FALSE, 1},
      {"model 21 tray 258 a little narrower", 21, 258, 639, 1050, FALSE, 0},
      {"model 21 tray 258 a little shorter", 21, 258, 640, 1049, FALSE, 0},
      {"model 1 takes wide papers from any source", 1, 4, 3280, 4570, FALSE, 1},
      {"model 1 one tenth too wide", 1, 4, 3281, 4570, FALSE, 0},
      {"model 18 tray 1", 18, 1, 1049, 2000, FALSE, 0},
      {"model 18 tray 1, 1049 in inches counts as 1050", 18, 1, 1049, 2000, TRUE, 1},
      {"model 23 tray 1, 999 in inches counts as 1000", 23, 1, 999, 2000, TRUE, 1},
      {"model 23 tray 1, 999 in millimetres", 23, 1, 999, 2000, FALSE, 0},
      {"a source without limits", 21, 4, 100, 100, FALSE, 1},
      {"a model without limits", 60, 1, 100, 100, FALSE, 1},
      {"model 50 tray 2", 50, 259, 1479, 2100, FALSE, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Only the model id matters here, so the settings are the defaults and the masks are full.
    Make(Settings{}, row.model, 0, kAll, kAll);
    EXPECT_EQ(GetSourcePaperSizeLimits(context_.get(), row.width, row.length, row.source, row.inch), row.fits);
  }
}

// Bits found for the cover page get places of their own from bit 32 up, so they can be told from
// the same clash on the body pages. Bits without such a place, like 0x8 and 0x400000, pass through
// unchanged.
TEST_F(SettingConflicts, CoverBitsMoveToTheirOwnPlaces) {
  struct Row {
    ULONGLONG in, out;
  } rows[] = {{0x1, ULONGLONG{1} << 32},   {0x2, ULONGLONG{1} << 33},       {0x20, ULONGLONG{1} << 34},
              {0x40, ULONGLONG{1} << 35},  {0x100, ULONGLONG{1} << 36},     {0x200, ULONGLONG{1} << 37},
              {0x800, ULONGLONG{1} << 38}, {0x1000000, ULONGLONG{1} << 39}, {0x8 | 0x400000, 0x8 | 0x400000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    // A bit is already set before the call, which shows that the mapping adds to the accumulator
    // and does not replace it.
    ULONGLONG acc = 0x10;
    MapConflictFlags(row.in, acc);
    EXPECT_EQ(acc, row.out | 0x10);
  }
}

// Goes through inputs a page should not send and expects the change to be taken back each time.
// The order matters: the poster check still needs the dialog library, which is removed further
// down for the last clash.
TEST_F(SettingConflicts, MalformedInputsGetTheSafeAnswer) {
  Make(Settings{}, 8, kCapMPTDuplex, kAll, kAll);
  context_->conflictRequest = ConflictRequest(kChangePoster, 0);
  Answer(IDCANCEL);
  EXPECT_EQ(CheckSettingConflicts(nullptr, context_.get(), 500, 7, 0, 1, 1, kLayoutPoster, 0, 0, 0), kTakeChangeBack)
      << "a paper index outside the list is a paper a poster cannot use";
  winplat::ui::ClearSteps();
  EXPECT_EQ(context_->conflictBits, 0x800000u);
  EXPECT_EQ(CheckSettingConflicts(nullptr, nullptr, 0, 7, 0, 1, 1, 0, 0, 0, 0), kTakeChangeBack);
  // A context without params, so there are no DEVMODEs to read or write.
  UiContext empty{};
  EXPECT_EQ(CheckSettingConflicts(nullptr, &empty, 0, 7, 0, 1, 1, 0, 0, 0, 0), kTakeChangeBack);
  context_->dialogLibrary = nullptr;
  context_->conflictRequest = ConflictRequest(kChangeDuplex, 2);
  // Takes two-sided printing away from every paper so that the request above really clashes; the
  // mask counts only once EditModelRecord has written it to the record.
  g_paperMask = kAllBut(0x100);
  ASSERT_TRUE(EditModelRecord(kSample, SetMasks));
  EXPECT_EQ(CheckSettingConflicts(nullptr, context_.get(), 0, 7, 0, 2, 0, 0, 0, 0, 0), kTakeChangeBack)
      << "a clash without a dialog to resolve it takes the change back";
  EXPECT_EQ(GetSelectedPaperIndex(context_.get(), 400, 0), FindPaperIndex(&context_->model, 256))
      << "user papers count as 256";
  // The argument is 299, and unlike 400 it does not lead to the entry of paper 256 but to the
  // model's own paper.order.
  EXPECT_EQ(GetSelectedPaperIndex(context_.get(), 999 - 700, 0), static_cast<int>(context_->model.paper.order));
}

}  // namespace

// The DEVMODE-to-ticket steps as planned: the input bin, fit-to-page and
// cover-page steps, the step each parameter value is written at, what the
// ticket makes of texts it cannot carry and of stored values whose
// micrometres do not fit.
#include <devmode_to_ticket.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// This works on UTF-16 code units, so a surrogate pair comes out as two question marks. Different
// non-ASCII texts of the same length can look alike afterwards; a check on such texts has to
// compare the UTF-16 strings themselves, as the watermark test does.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
// A null pointer reads as the empty string, because building a std::u16string from null is
// undefined. The argument handed on is a std::u16string, so the call picks the overload above and
// does not recurse.
std::string Narrow(LPCWSTR text) { return Narrow(std::u16string(text ? text : u"")); }

// The base model that the rows alter. A paper row is an id followed by two width and height pairs
// in micrometres. The fit-to-page step writes the first pair, so id 9 comes out as 210000 by
// 297000 and not as 210058 by 296926.
ConversionModel Model() {
  ConversionModel m{};
  m.a3Printer = m.duplexUnit = m.finisherInstalled = m.mediaCheckMpt = true;
  m.quality[0] = 0, m.quality[1] = 1, m.quality[2] = -1, m.quality[3] = -1;
  m.defaultResolution = -2;
  m.papers = {{9, 210000, 297000, 210058, 296926},
              {5, 215900, 355600, 215900, 355600},
              {266, 328900, 482900, 328930, 482939},
              {300, 100000, 148000, 100000, 148000}};
  // This is an index into papers, not a paper id: 0 means the row of id 9. The case without papers
  // sets it to -1 when it clears the list, so that it does not point into an empty vector.
  m.defaultPaper = 0;
  return m;
}

// Fit paper 9 is one the model lists and cover source 7 is the automatic bin, so a test that
// changes one field sees the effect of that field and not of a fallback.
PrivateDevmode Part() {
  PrivateDevmode p{};
  p.dwPagesPerSheet = 1, p.lPosterPages = -1, p.sScaling = 100, p.lFitPaperId = 9, p.wCoverSource = 7;
  return p;
}

// Source 7 is planned as AutoSelect, which leaves the input bin step without a scored property or
// parameter unless a test picks another bin.
DEVMODEW Devmode() {
  DEVMODEW d{};
  d.dmCopies = 1, d.dmOrientation = 1, d.dmDuplex = 1, d.dmColor = 2, d.dmDefaultSource = 7;
  return d;
}

const PlannedFeature* FeatureOf(const TicketPlan& plan, const KeywordEntry* feature, const KeywordEntry* parent) {
  // The index tells a nested feature from one at the root. -1 means the root, as it does in the
  // parent field of a planned feature; another value limits the search to the features under that
  // one.
  int parentIndex = parent ? plan.IndexOf(plan.Find(parent)) : -1;
  return plan.Find(feature, parentIndex);
}

// "{namespace}keyword" of the option a feature selects, with psk and priv
// for the two namespaces the driver writes.
std::string OptionOf(const TicketPlan& plan, const KeywordEntry* feature, const KeywordEntry* parent = nullptr) {
  const PlannedFeature* f = FeatureOf(plan, feature, parent);
  if (!f) return "<absent>";
  // A feature that is planned without an option is a different result from one that is not
  // planned. FitToSize ends up like this on a model without papers.
  if (!f->option) return "<unnamed>";
  // A null namespace becomes the empty text and then the prefix "?:", as does a namespace other
  // than the two known ones. A wrong namespace therefore fails the comparison instead of passing
  // for a right one.
  const std::u16string ns = f->optionNamespace ? f->optionNamespace : u"";
  const std::string prefix = ns == PrivateNamespace ? "priv:" : ns == PrintSchemaKeywordsNamespace ? "psk:" : "?:";
  return prefix + Narrow(f->option->keyword);
}

// An empty value and a parameter that was not planned stay distinct: the first gives an empty
// text, the second "<absent>".
std::string ParameterOf(const TicketPlan& plan, const KeywordEntry* name) {
  const PlannedParameter* p = plan.FindParameter(name);
  return p ? Narrow(p->value) : "<absent>";
}

// The scored properties of the selected option, as "name=value" or
// "name->parameter".
std::string ScoredOf(const TicketPlan& plan, const KeywordEntry* feature, const KeywordEntry* parent = nullptr) {
  const PlannedFeature* f = FeatureOf(plan, feature, parent);
  if (!f) return "<absent>";
  std::string out;
  for (const PlannedScoredProperty& s : f->scored) {
    if (!out.empty()) out += " ";
    // A property with a parameter refers to it by name, and the number itself stands in that
    // parameter's value; without one the value is written in place. The parts are joined in
    // planned order, so the expected texts fix the order too.
    out += Narrow(s.name->keyword) + (s.parameter ? "->" + Narrow(s.parameter->keyword) : "=" + Narrow(s.value));
  }
  return out;
}

TicketPlan Plan(const ConversionModel& model, const DEVMODEW& devmode, const PrivateDevmode& part) {
  TicketPlan plan;
  PlanTicketFromDevmode(model, devmode, part, &plan);
  return plan;
}

// Bin 4 is the one whose option is tried with both values of mptIsManual: it turns the private
// MultiPurposeTray into the schema's Manual. Bins 257 and 999 fall back to AutoSelect, so the
// feature is planned even for a number that has no option of its own.
TEST(TicketSteps, InputBinsOfEveryKind) {
  struct Row {
    const char* name;
    short bin;
    bool mptIsManual;
    const char* option;
  } rows[] = {
      {"automatic", 7, false, "psk:AutoSelect"},
      {"first cassette", 1, false, "psk:Cassette"},
      {"multi-purpose tray", 4, false, "priv:MultiPurposeTray"},
      {"the same tray on a model where it is the manual feed", 4, true, "psk:Manual"},
      {"multi-purpose feeder", 258, false, "priv:MultiPurposeFeeder"},
      {"tray 2", 259, false, "priv:Tray2"},
      {"tray 3", 260, false, "priv:Tray3"},
      {"tray 4", 261, false, "priv:Tray4"},
      {"tray 5", 262, false, "priv:Tray5"},
      {"the front tray is never written", 257, false, "psk:AutoSelect"},
      {"an unknown bin is the automatic one", 999, false, "psk:AutoSelect"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionModel model = Model();
    model.mptIsManual = row.mptIsManual;
    DEVMODEW devmode = Devmode();
    devmode.dmDefaultSource = row.bin;
    const TicketPlan plan = Plan(model, devmode, Part());
    EXPECT_EQ(OptionOf(plan, Psk(u"PageInputBin")), row.option);
    // The test has to stop here on an empty plan, since the next check reads features[0].
    ASSERT_FALSE(plan.features.empty());
    EXPECT_EQ(plan.features[0].feature, Psk(u"PageInputBin")) << "the input bin is the first step";
  }
}

// The property needs an A3 model and bin 4 together; the last two rows each take one of these
// away. Flag 0x2 then picks the value, and without it the parameter is still written, as 0, rather
// than left out.
TEST(TicketSteps, LongEdgeFeedGoesWithTheManualBinOfA3Models) {
  struct Row {
    const char* name;
    bool a3;
    short bin;
    WORD feedFlags;
    const char* scored;
    const char* parameter;
  } rows[] = {
      {"long edge first", true, 4, 0x2, "LongEdgeFeed->PageLongEdgeFeed", "1"},
      {"short edge first", true, 4, 0x0, "LongEdgeFeed->PageLongEdgeFeed", "0"},
      {"another bin", true, 1, 0x2, "", "<absent>"},
      {"a model that is not A3", false, 4, 0x2, "", "<absent>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionModel model = Model();
    model.a3Printer = row.a3;
    DEVMODEW devmode = Devmode();
    devmode.dmDefaultSource = row.bin;
    PrivateDevmode part = Part();
    part.wFeedFlags = row.feedFlags;
    const TicketPlan plan = Plan(model, devmode, part);
    // In the last two rows the empty text means that the input bin is planned but has no scored
    // property. A missing feature would read "<absent>" and fail.
    EXPECT_EQ(ScoredOf(plan, Psk(u"PageInputBin")), row.scored);
    EXPECT_EQ(ParameterOf(plan, Priv(u"PageLongEdgeFeed")), row.parameter);
  }
}

// The paper's name and its size are settled separately. Paper 300 is listed, so its own 100000 by
// 148000 is written, but it has no keyword and borrows the name ISOA4 from the default row. Paper
// 8 is not listed and takes both from the default. Without papers the option has no name and both
// sizes are 0.
TEST(TicketSteps, FitToPageTargetsAModelPaper) {
  struct Row {
    const char* name;
    // Each change works on a model and a part made afresh for its row, so nothing carries over.
    // Fit flags 0x1 and 0x11 both give On and 0 gives Off: bit 0x1 decides, whatever 0x10 adds.
    std::function<void(ConversionModel&, PrivateDevmode&)> change;
    const char* fit;
    const char* target;
    const char* sizes;
  } rows[] = {
      {"a maker's paper the model lists",
       [](ConversionModel&, PrivateDevmode& p) { p.lFitPaperId = 266, p.dwFitFlags = 1; }, "priv:On", "priv:A3Nobi",
       "MediaSizeWidth=328900 MediaSizeHeight=482900"},
      // A standard paper's size is the spooler's, named in the private
      // namespace although its row is a keyword of the schema.
      {"a standard paper, fit off", [](ConversionModel&, PrivateDevmode& p) { p.lFitPaperId = 5; }, "priv:Off",
       "priv:NorthAmericaLegal", "MediaSizeWidth=215900 MediaSizeHeight=355600"},
      {"a paper the model does not list becomes its default",
       [](ConversionModel&, PrivateDevmode& p) { p.lFitPaperId = 8, p.dwFitFlags = 0x11; }, "priv:On", "priv:ISOA4",
       "MediaSizeWidth=210000 MediaSizeHeight=297000"},
      {"a listed paper without a keyword is named as the default paper",
       [](ConversionModel&, PrivateDevmode& p) { p.lFitPaperId = 300; }, "priv:Off", "priv:ISOA4",
       "MediaSizeWidth=100000 MediaSizeHeight=148000"},
      {"a model without papers", [](ConversionModel& m, PrivateDevmode&) { m.papers.clear(), m.defaultPaper = -1; },
       "priv:Off", "<unnamed>", "MediaSizeWidth=0 MediaSizeHeight=0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionModel model = Model();
    PrivateDevmode part = Part();
    row.change(model, part);
    const TicketPlan plan = Plan(model, Devmode(), part);
    // FitToSize is nested under this feature and has to be looked up with it as the parent. It is
    // planned when the fit is off as well.
    const KeywordEntry* fit = Priv(u"JobFitToPage");
    EXPECT_EQ(OptionOf(plan, fit), row.fit);
    EXPECT_EQ(OptionOf(plan, Priv(u"FitToSize"), fit), row.target);
    EXPECT_EQ(ScoredOf(plan, Priv(u"FitToSize"), fit), row.sizes);
  }
}

// Source and media are planned under the cover feature even when the cover is off, as the second
// row shows. The manual tray is psk:Manual for PageInputBin but priv:Manual here. The numbers 77
// and 99 have no keyword and become AutoSelect and None.
TEST(TicketSteps, CoverPageNamesItsSourceAndMediaInThePrivateNamespace) {
  struct Row {
    const char* name;
    WORD print, source, media;
    bool mptIsManual;
    const char *on, *bin, *paper;
  } rows[] = {
      {"cover from tray 2 on heavy paper", 1, 259, 5, false, "priv:On", "priv:Tray2", "priv:PlainHeavy"},
      {"no cover page, the manual tray, glossy", 0, 4, 11, true, "priv:Off", "priv:Manual", "priv:PhotographicGlossy"},
      {"a source and media without keywords", 1, 77, 99, false, "priv:On", "priv:AutoSelect", "priv:None"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionModel model = Model();
    model.mptIsManual = row.mptIsManual;
    PrivateDevmode part = Part();
    part.wCoverPrint = row.print, part.wCoverSource = row.source, part.wCoverThick = row.media;
    const TicketPlan plan = Plan(model, Devmode(), part);
    const KeywordEntry* cover = Priv(u"JobPrint1stPageAsCoverPage");
    EXPECT_EQ(OptionOf(plan, cover), row.on);
    EXPECT_EQ(OptionOf(plan, Priv(u"CoverPageSource"), cover), row.bin);
    EXPECT_EQ(OptionOf(plan, Priv(u"CoverPageMediaType"), cover), row.paper);
  }
}

// Each parameter value is written by the step that owns it, right after
// that step's feature, not after every feature of the ticket.
TEST(TicketSteps, ParametersComeWithTheirSteps) {
  DEVMODEW devmode = Devmode();
  // Bin 4 on the A3 model is what brings PageLongEdgeFeed into the plan; the feed flags can stay
  // 0, which changes its value and not its presence.
  devmode.dmDefaultSource = 4;
  PrivateDevmode part = Part();
  part.wBindingEdgeNup = 17, part.wGutterNup = 5, part.dwPosterFlags = 0xC, part.lOverlapMargin = 20;
  // The flag alone is not enough for the watermark parameters, as the text must hold something a
  // ticket can carry. The rest of the array is zero from Part(), so the single letter is
  // terminated.
  part.wWatermarkFlags = 1, part.szWatermarkText[0] = u'W';
  const TicketPlan plan = Plan(Model(), devmode, part);
  struct Row {
    const KeywordEntry* parameter;
    const KeywordEntry* after;  // the root feature planned last before it
  } rows[] = {
      {Priv(u"PageLongEdgeFeed"), Psk(u"PageInputBin")},
      {Psk(u"JobBindAllDocumentsGutter"), Psk(u"JobBindAllDocuments")},
      {Priv(u"PagePosterCropMarksColor"), Priv(u"PagePoster")},
      {Priv(u"PagePosterOverlappedMargin"), Priv(u"PagePoster")},
      {Psk(u"JobCopiesAllDocuments"), Psk(u"JobCollateAllDocuments")},
      {Priv(u"PageScaling"), Priv(u"PageLandscapeDirection")},
      {&keyword_runs::WatermarkParameters[0], Priv(u"PageWatermark")},
      {&keyword_runs::WatermarkParameters[8], Priv(u"PageWatermark")},
      {Priv(u"JobPageLeftOffset"), Priv(u"JobDisableGrayscalePrinting")},
      {Priv(u"JobPageTopOffset"), Priv(u"JobDisableGrayscalePrinting")},
      {Priv(u"JobPrinterDarknessLevel"), Priv(u"JobPrinterDarkness")},
      {&keyword_runs::ColorAdjustments[0], Priv(u"JobAdjustUltraFineLine")},
      {Priv(u"JobDeviceOption"), Priv(u"JobAdjustUltraFineLine")},
      {Priv(u"JobSourceOption"), Priv(u"JobAdjustUltraFineLine")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.parameter->keyword));
    const PlannedParameter* p = plan.FindParameter(row.parameter);
    ASSERT_NE(p, nullptr);
    // A position is the number of features planned before the parameter, so 0 would mean that no
    // feature precedes it and the search below would have nowhere to look.
    ASSERT_GT(p->position, 0u);
    const PlannedFeature* before = nullptr;
    // The condition reads i before lowering it, so from position 5 the search looks at features 4
    // down to 0 and ends without using a wrapped index. Nested features are stepped over, because
    // a root feature's own children may stand between it and the parameter.
    for (size_t i = p->position; i-- > 0;)
      if (plan.features[i].parent == -1) {
        before = &plan.features[i];
        break;
      }
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(Narrow(before->feature->keyword), Narrow(row.after->keyword));
  }
  // The standard step order: the input bin first, the device options last.
  EXPECT_EQ(plan.parameters.back().name, Priv(u"JobSourceOption"));
  // A position equal to the feature count means that no feature is planned after the last
  // parameter.
  EXPECT_EQ(plan.parameters.back().position, plan.features.size());
}

TEST(TicketSteps, TextsHoldOnlyWhatATicketCanCarry) {
  struct Row {
    const char* name;
    std::u16string text, face, id;
    const char* option;
    std::u16string writtenText, writtenFace, writtenId;
  } rows[] = {
      {"control characters are left out", u"CON\u0001FI\u001FDENTIAL", u"Ari\u0007al", u"W\u000B1", "priv:Text",
       u"CONFIDENTIAL", u"Arial", u"W1"},
      {"tab, line feed and carriage return stay", u"A\tB\nC\rD", u"Serif", u"W2", "priv:Text", u"A\tB\nC\rD", u"Serif",
       u"W2"},
      {"non-characters and lone surrogates are left out; pairs stay",
       u"x\uFFFEy\uFFFF" + std::u16string(1, char16_t(0xD800)) + u"z\U0001F600", u"Mono", u"", "priv:Text",
       u"xyz\U0001F600", u"Mono", u""},
      {"a text of nothing a ticket carries is no watermark", u"\u0001\u0002", u"Arial", u"W3", "priv:None", u"", u"",
       u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PrivateDevmode part = Part();
    part.wWatermarkFlags = 1;
    // The copy adds no terminator and checks no length. The arrays are zero from Part(), which
    // ends each text, and a new row must stay shorter than the array it fills.
    std::copy(row.text.begin(), row.text.end(), part.szWatermarkText);
    std::copy(row.face.begin(), row.face.end(), part.szWatermarkFace);
    std::copy(row.id.begin(), row.id.end(), part.szWatermarkId);
    const TicketPlan plan = Plan(Model(), Devmode(), part);
    EXPECT_EQ(OptionOf(plan, Priv(u"PageWatermark")), row.option);
    // The std::string is needed here: == on two character pointers would compare addresses and not
    // texts.
    if (std::string(row.option) == "priv:None") {
      EXPECT_EQ(plan.FindParameter(&keyword_runs::WatermarkParameters[0]), nullptr);
      continue;
    }
    // Entries 0, 4 and 8 of this run carry the text, the font face and the id.
    const KeywordRun& p = keyword_runs::WatermarkParameters;
    ASSERT_NE(plan.FindParameter(&p[0]), nullptr);
    EXPECT_TRUE(plan.FindParameter(&p[0])->value == row.writtenText);
    EXPECT_TRUE(plan.FindParameter(&p[4])->value == row.writtenFace);
    EXPECT_TRUE(plan.FindParameter(&p[8])->value == row.writtenId);
  }
}

// A margin is multiplied by 100 to get micrometres, so 200 becomes 20000. 201 is not clamped to
// that limit but replaced by 10000, which is 10 mm. 0x7FFFFFFF would give 214748364700, far beyond
// 32 bits, and must end as the same default and not as a wrapped number.
TEST(TicketSteps, OverlapMarginsWhoseMicronsDoNotFitAreWrittenAsTheDefault) {
  struct Row {
    const char* name;
    LONG margin;  // 0.1 mm
    const char* written;
  } rows[] = {
      {"none", 0, "0"},
      {"the largest the capabilities allow", 200, "20000"},
      {"beyond them", 201, "10000"},
      {"negative", -5, "10000"},
      {"beyond 32 bits once in micrometres", 0x7FFFFFFF, "10000"},
      {"the most negative", static_cast<LONG>(0x80000000), "10000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PrivateDevmode part = Part();
    // Poster flag 0x8 is set in each row, so a margin of 0 is written as 0 and is not mistaken for
    // a margin that was not asked for.
    part.dwPosterFlags = 0x8, part.lOverlapMargin = row.margin;
    EXPECT_EQ(ParameterOf(Plan(Model(), Devmode(), part), Priv(u"PagePosterOverlappedMargin")), row.written);
  }
}

}  // namespace

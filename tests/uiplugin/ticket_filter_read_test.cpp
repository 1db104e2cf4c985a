// The driver's features as the preprocess filter reads them: a ticket
// carrying what the DEVMODE writers plan, with the private namespace bound
// to ns0000 as the plug-in's first generated prefix, read through the
// filter's own PrintTicket reader.
#include "ticket_fixtures.h"

#include <devmode_to_ticket.h>
#include <print_ticket_reader.h>
#include <xd_exception.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each UTF-16 unit becomes one char, so only ASCII text survives unchanged. The result goes into
// the mark-up unescaped, so a row's text must not hold characters such as & or <.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
std::string Narrow(LPCWSTR text) { return Narrow(std::u16string(text ? text : u"")); }

// The namespace is compared by its text. A null or unknown namespace gives a name without a
// prefix. The prefixes written here have to match the declarations on the root element in
// TicketXml.
std::string QName(const KeywordEntry* row) {
  const std::u16string ns = row->nameSpace ? row->nameSpace : u"";
  const std::string prefix = ns == PrivateNamespace ? "ns0000:" : ns == PrintSchemaKeywordsNamespace ? "psk:" : "";
  return prefix + Narrow(row->keyword);
}

std::string TypeName(XsdType type) { return type == XsdType::Integer ? "xsd:integer" : "xsd:string"; }

// The plan as psf mark-up, nested features inside their parent's Feature.
std::string FeatureXml(const TicketPlan& plan, int index) {
  // The index is the feature's place in plan.features, which is also what its children store as
  // their parent.
  const PlannedFeature& f = plan.features[index];
  std::string xml = "<psf:Feature name=\"" + QName(f.feature) + "\">";
  if (f.hasOption) {
    // A planned option may have no name of its own; it still needs an Option element to hold its
    // scored properties.
    xml += f.option ? "<psf:Option name=\"" + QName(f.option) + "\">" : "<psf:Option>";
    for (const PlannedScoredProperty& s : f.scored) {
      xml += "<psf:ScoredProperty name=\"" + QName(s.name) + "\">";
      // A property with a parameter carries only a reference; its value stands in the
      // ParameterInit that TicketXml writes under the root.
      xml += s.parameter ? "<psf:ParameterRef name=\"" + QName(s.parameter) + "\"/>"
                         : "<psf:Value xsi:type=\"" + TypeName(s.type) + "\">" + Narrow(s.value) + "</psf:Value>";
      xml += "</psf:ScoredProperty>";
    }
    xml += "</psf:Option>";
  }
  // Children are found by scanning the whole plan for this index and are written after the Option,
  // before the Feature closes. The recursion ends only if the parent links form no cycle.
  for (size_t i = 0; i < plan.features.size(); ++i)
    if (plan.features[i].parent == index) xml += FeatureXml(plan, static_cast<int>(i));
  return xml + "</psf:Feature>";
}

std::string TicketXml(const TicketPlan& plan) {
  // The xsd and xsi declarations are needed because every Value carries an xsi:type such as
  // xsd:integer.
  std::string xml = "<psf:PrintTicket " + ticket_test::kPsfDecl + " " + ticket_test::kPskDecl + " " +
                    ticket_test::kPrivDecl +
                    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1\">";
  // Only features with parent -1 start here. Nested ones are reached through FeatureXml and would
  // otherwise appear twice.
  for (size_t i = 0; i < plan.features.size(); ++i)
    if (plan.features[i].parent == -1) xml += FeatureXml(plan, static_cast<int>(i));
  for (const PlannedParameter& p : plan.parameters)
    xml += "<psf:ParameterInit name=\"" + QName(p.name) + "\"><psf:Value xsi:type=\"" + TypeName(p.type) + "\">" +
           Narrow(p.value) + "</psf:Value></psf:ParameterInit>";
  return xml + "</psf:PrintTicket>";
}

ConversionModel Model() {
  ConversionModel m{};
  m.a3Printer = m.duplexUnit = m.finisherInstalled = true;
  m.quality[0] = 0, m.quality[1] = 1, m.quality[2] = 5, m.quality[3] = 7;
  m.defaultResolution = -3;
  return m;
}

// One case: change edits the baseline DEVMODE before planning, and check queries the reader built
// from the resulting ticket.
struct Row {
  const char* name;
  std::function<void(DEVMODEW&, PrivateDevmode&)> change;
  std::function<void(PrintTicketReader&)> check;
};

const Row kRows[] = {
    {"n-up 6", [](DEVMODEW&, PrivateDevmode& p) { p.dwPagesPerSheet = 6; },
     [](PrintTicketReader& r) {
       // Here and in the other rows, integer outputs start at a value other than the expected one,
       // so a read that leaves them untouched fails.
       INT32 pages = 0, layout = -1;
       EXPECT_EQ(r.ReadPagesPerSheet(&pages), S_OK);
       EXPECT_EQ(pages, 6);
       EXPECT_EQ(r.ReadLayoutType(&layout), S_OK);
       EXPECT_EQ(layout, 0);
     }},
    {"bind right, gutter 4.5 mm", [](DEVMODEW&, PrivateDevmode& p) { p.wBindingEdgeNup = 19, p.wGutterNup = 45; },
     [](PrintTicketReader& r) {
       INT32 binding = 0, gutter = 0;
       EXPECT_EQ(r.ReadBinding(&binding, &gutter), S_OK);
       EXPECT_EQ(binding, 3);
       // The stored gutter counts tenths of a millimetre and the reader gives microns: 45 * 100 =
       // 4500.
       EXPECT_EQ(gutter, 4500);
     }},
    {"booklet is short-edge duplex",
     [](DEVMODEW& d, PrivateDevmode& p) { p.dwLayoutType = kLayoutBooklet, d.dmDuplex = 1; },
     [](PrintTicketReader& r) {
       INT32 duplex = -1, layout = -1;
       r.ReadDuplex(&duplex);
       // The row asks for one-sided printing with dmDuplex 1, yet the booklet layout makes it
       // short-edge. The reader numbers this 2, where dmDuplex would use 3.
       EXPECT_EQ(duplex, 2);
       EXPECT_EQ(r.ReadLayoutType(&layout), S_OK);
       EXPECT_EQ(layout, 1);
     }},
    {"long-edge duplex", [](DEVMODEW& d, PrivateDevmode&) { d.dmDuplex = 2; },
     [](PrintTicketReader& r) {
       INT32 duplex = -1;
       EXPECT_EQ(r.ReadDuplex(&duplex), S_OK);
       EXPECT_EQ(duplex, 1);
     }},
    {"poster layout", [](DEVMODEW&, PrivateDevmode& p) { p.dwLayoutType = kLayoutPoster, p.lPosterPages = 9; },
     [](PrintTicketReader& r) {
       INT32 layout = -1;
       EXPECT_EQ(r.ReadLayoutType(&layout), S_OK);
       EXPECT_EQ(layout, 2);
       HeapStringW sheet;
       EXPECT_EQ(r.GetNestedFeatureOption(u"PagePoster", r.PrivatePrefix(), u"SheetOrientation", r.PrivatePrefix(),
                                          &sheet), S_OK);
       // The option comes back as a qualified name; the prefix is removed in place before the
       // comparison.
       r.StripPrefix(&sheet);
       EXPECT_EQ(std::u16string(sheet.Get()), u"Auto");
     }},
    {"resolution 1200 x 2400", [](DEVMODEW&, PrivateDevmode& p) { p.sResolution = -1; },
     [](PrintTicketReader& r) {
       ResolutionSetting res{};
       EXPECT_EQ(r.ReadResolution(&res), S_OK);
       // The two axes differ, so swapped values would be noticed.
       EXPECT_EQ(res.x, 1200);
       EXPECT_EQ(res.y, 2400);
       EXPECT_EQ(res.level, 2);
     }},
    {"page offsets in microns", [](DEVMODEW&, PrivateDevmode& p) { p.wOffsetX = static_cast<WORD>(-25), p.wOffsetY = 40; },
     [](PrintTicketReader& r) {
       INT32 left = 0, top = 0;
       EXPECT_EQ(r.GetParameterInitInt(u"JobPageLeftOffset", r.PrivatePrefix(), &left), S_OK);
       EXPECT_EQ(r.GetParameterInitInt(u"JobPageTopOffset", r.PrivatePrefix(), &top), S_OK);
       // The WORD field holds -25 as 65511, so the sign must be recovered before scaling: -25 *
       // 100 = -2500.
       EXPECT_EQ(left, -2500);
       EXPECT_EQ(top, 4000);
     }},
    {"scaling and landscape directions",
     [](DEVMODEW&, PrivateDevmode& p) { p.sScaling = 75, p.wLandscapeDirection = 0, p.wPortraitDirection = 1; },
     [](PrintTicketReader& r) {
       INT32 scaling = 0, landscape = -1, portrait = -1;
       EXPECT_EQ(r.GetParameterInitInt(u"PageScaling", r.PrivatePrefix(), &scaling), S_OK);
       EXPECT_EQ(scaling, 75);
       r.ReadLandscapeDirection(&landscape);
       r.ReadPortraitDirection(&portrait);
       // A stored landscape direction of 0 reads as 1, while the stored portrait direction 1 also
       // reads as 1, so the two fields do not share one mapping.
       EXPECT_EQ(landscape, 1);
       EXPECT_EQ(portrait, 1);
     }},
    {"watermark colour and text through their references",
     [](DEVMODEW&, PrivateDevmode& p) {
       p.wWatermarkFlags = 1, p.crWatermarkColor = 0x00563412;
       const char16_t text[] = u"COPY";
       // std::end lies past the terminating null, so five units are copied and the field stays
       // terminated.
       std::copy(std::begin(text), std::end(text), p.szWatermarkText);
     },
     [](PrintTicketReader& r) {
       HeapStringW color, text;
       EXPECT_EQ(r.GetScoredPropertyText(u"PageWatermark", r.PrivatePrefix(), u"FontColor", r.PrivatePrefix(), &color),
                 S_OK);
       // A COLORREF keeps red in its lowest byte: 0x00563412 is red 12, green 34, blue 56, written
       // after an opaque FF alpha.
       EXPECT_EQ(std::u16string(color.Get()), u"#FF123456");
       EXPECT_EQ(r.GetScoredPropertyText(u"PageWatermark", r.PrivatePrefix(), u"Text", r.PrivatePrefix(), &text), S_OK);
       EXPECT_EQ(std::u16string(text.Get()), u"COPY");
     }},
};

TEST(TicketFilterRead, FilterReadsTheSettingsTheDevmodeHeld) {
  // The DOM document is a COM object, so COM has to be initialised on this thread before the first
  // row.
  CoInitializeEx(nullptr, 0);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    DEVMODEW devmode{};
    // Both structures are rebuilt for each row, so no setting leaks into the next. The baseline is
    // one copy, one-sided, colour, portrait.
    devmode.dmCopies = 1, devmode.dmDuplex = 1, devmode.dmColor = 2, devmode.dmOrientation = 1;
    PrivateDevmode part{};
    part.dwPagesPerSheet = 1, part.lPosterPages = -1, part.sResolution = -4, part.sScaling = 100;
    part.wLandscapeDirection = 1;
    row.change(devmode, part);
    TicketPlan plan;
    PlanTicketFromDevmode(Model(), devmode, part, &plan);
    const std::string xml = TicketXml(plan);
    ComPtr<IXMLDOMDocument2> doc = ticket_test::Dom(xml);
    // A failed assertion leaves the whole test, not just this row, and prints the mark-up that did
    // not load.
    ASSERT_NE(doc.Get(), nullptr) << xml;
    try {
      PrintTicketReader reader(doc.Get());
      // The checks pass this prefix into their lookups, so a different one would make them miss
      // names written as ns0000.
      EXPECT_EQ(std::u16string(reader.PrivatePrefix()), u"ns0000:");
      row.check(reader);
    } catch (const CXDException& e) {
      // A throwing reader is recorded as a failure of this row, and the remaining rows still run.
      ADD_FAILURE() << "reader threw " << std::hex << e.GetHResult();
    }
  }
}

}  // namespace

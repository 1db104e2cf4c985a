// XPS packages read into parts, carried through a pipeline stage and written
// back out: real Ghostscript output and hand-made packages, rendered by
// MuPDF before and after; malformed packages.
#include "xps_support.h"

#include <winplat/pipeline_host.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <tuple>

namespace {

using namespace xpstest;
using winplat::pipeline::CreateInterFilterCommunicator;
using winplat::pipeline::CreatePartQueue;
using winplat::pipeline::CreateXpsPackageWriter;
using winplat::pipeline::OpenXpsPackageReader;
using winplat::pipeline::XpsPackageReader;
using winplat::pipeline::XpsPackageWriter;

// Builds XPS packages, reads them part by part through XpsPackageReader, and checks the parts, the
// errors or the package that XpsPackageWriter makes of them. RichPackage gives most tests their
// starting point, a map of item names to bytes that a test may damage before BuildPackage zips it;
// other tests alter the finished ZIP bytes instead. PassThrough carries parts from reader to
// writer over two queues and a filter thread, and ExpectParts and ExpectSameRendering judge the
// result. A writer takes its parts first and is committed last. Tests that limit the file size or
// measure memory do so in a forked child and report through its exit code.
const char kTypes[] =
    R"(<?xml version="1.0" encoding="utf-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="fdseq" ContentType="application/vnd.ms-package.xps-fixeddocumentsequence+xml"/>)"
    R"(<Default Extension="FDOC" ContentType="application/vnd.ms-package.xps-fixeddocument+xml"/>)"
    R"(<Default Extension="fpage" ContentType="application/vnd.ms-package.xps-fixedpage+xml"/>)"
    R"(<Default Extension="ttf" ContentType="application/vnd.ms-opentype"/>)"
    R"(<Default Extension="png" ContentType="image/png"/>)"
    R"(<Override PartName="/Metadata/Job_PT.xml" ContentType="application/vnd.ms-printing.printticket+xml"/>)"
    R"(<Override PartName="/Documents/1/Metadata/Doc_PT.xml" ContentType="application/vnd.ms-printing.printticket+xml"/>)"
    R"(<Override PartName="/Documents/1/Metadata/Page1_PT.xml" ContentType="application/vnd.ms-printing.printticket+xml"/>)"
    R"(</Types>)";

// Writes a relationships item with the ids r1, r2 and so on, in the order given. Types and targets
// go in without XML escaping, so callers must pass text that needs none.
std::string Rels(const std::vector<std::pair<std::string, std::string>>& typeAndTarget) {
  std::string xml = R"(<?xml version="1.0" encoding="utf-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  int id = 0;
  for (const auto& [type, target] : typeAndTarget) {
    xml += "<Relationship Id=\"r" + std::to_string(++id) + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
  }
  return xml + "</Relationships>";
}

// The relationship types by which the reader tells a start part, a page resource, a ticket and a
// thumbnail apart; the target's name does not say which it is.
const std::string kStart = "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation";
const std::string kResource = "http://schemas.microsoft.com/xps/2005/06/required-resource";
const std::string kTicket = "http://schemas.microsoft.com/xps/2005/06/printticket";
const std::string kThumb = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";

// The level stands inside an XML comment, so tickets differ in their bytes while their content
// stays the same. A ticket read back thus shows which part it was attached to.
std::string Ticket(const std::string& level) {
  return R"(<?xml version="1.0"?><psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework" version="1"><!-- )" +
         level + " --></psf:PrintTicket>";
}

std::string Page(const std::string& body) {
  return R"(<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" Width="400" Height="300" xml:lang="en-US">)" + body +
         "</FixedPage>";
}

// This page names its font from the root of the package, while kShapes uses a path relative to the
// page. From /Documents/1/Pages/ the three steps up reach the root, so both lead to
// /Resources/DejaVuSans.ttf.
const char kTextAndImage[] =
    R"(<Glyphs FontUri="/Resources/DejaVuSans.ttf" FontRenderingEmSize="28" OriginX="20" OriginY="50" UnicodeString="Hello XPS" Fill="#FF203080"/>)"
    R"(<Path Data="M 20,80 L 180,80 L 180,240 L 20,240 Z"><Path.Fill><ImageBrush ImageSource="/Resources/swatch.png" Viewbox="0,0,16,16" ViewboxUnits="Absolute" Viewport="20,80,160,160" ViewportUnits="Absolute"/></Path.Fill></Path>)";
const char kShapes[] =
    R"(<Path Data="M 220,60 L 380,60 L 300,250 Z" Fill="#FF10A040"/>)"
    R"(<Glyphs FontUri="../../../Resources/DejaVuSans.ttf" FontRenderingEmSize="20" OriginX="200" OriginY="280" UnicodeString="second" Fill="#FF000000"/>)";

// The ZIP items of a package still to be built, by name without a leading slash. Tests change the
// map freely before it is zipped.
struct HandMade {
  std::map<std::string, std::string> items;
};

// Two documents; tickets at job, document and page level; a thumbnail for
// the package and one for a page; a font shared by three pages and named
// in a relationship with other case and a percent-escape; page 2 stored as
// three interleaved pieces.
HandMade RichPackage(const fs::path& swatchPng) {
  // The font comes from the host's own DejaVu package, so the tests need it installed at this
  // path.
  std::string font = brnt::testing::ReadHostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  std::string png = brnt::testing::ReadHostFile(swatchPng);
  HandMade p;
  auto& i = p.items;
  // The type list declares the extension FDOC in capitals although the items end in .fdoc, so
  // extensions have to match without regard to case. The tickets are typed by name, since xml has
  // no default entry.
  i["[Content_Types].xml"] = kTypes;
  i["_rels/.rels"] = Rels({{kStart, "/FixedDocumentSequence.fdseq"}, {kThumb, "/Metadata/thumb.png"}});
  // The first reference is relative and in lower case, while the item is stored as
  // Documents/1/FixedDocument.fdoc. The tests expect the part under its stored spelling.
  i["FixedDocumentSequence.fdseq"] =
      R"(<FixedDocumentSequence xmlns="http://schemas.microsoft.com/xps/2005/06"><DocumentReference Source="documents/1/fixeddocument.fdoc"/><DocumentReference Source="/Documents/2/FixedDocument.fdoc"/></FixedDocumentSequence>)";
  i["_rels/FixedDocumentSequence.fdseq.rels"] = Rels({{kTicket, "Metadata/Job_PT.xml"}});
  i["Metadata/Job_PT.xml"] = Ticket("job");
  i["Metadata/thumb.png"] = png;
  i["Documents/1/FixedDocument.fdoc"] =
      R"(<FixedDocument xmlns="http://schemas.microsoft.com/xps/2005/06"><PageContent Source="Pages/1.fpage"/><PageContent Source="Pages/2.fpage"/></FixedDocument>)";
  // Targets are resolved from the folder of the part that owns them, here /Documents/1/, and not
  // from the _rels folder.
  i["Documents/1/_rels/FixedDocument.fdoc.rels"] = Rels({{kTicket, "Metadata/Doc_PT.xml"}});
  i["Documents/1/Metadata/Doc_PT.xml"] = Ticket("document 1");
  i["Documents/1/Metadata/Page1_PT.xml"] = Ticket("page 1");
  i["Documents/1/Metadata/page1thumb.png"] = png;
  i["Documents/1/Pages/1.fpage"] = Page(kTextAndImage);
  // The escape %53 is the letter S, so the first target reads /resources/dejavuSans.TTF and
  // matches the stored font once case is ignored.
  i["Documents/1/Pages/_rels/1.fpage.rels"] =
      Rels({{kResource, "/resources/dejavu%53ans.TTF"}, {kResource, "../../../Resources/swatch.png"},
            {kTicket, "../Metadata/Page1_PT.xml"}, {kThumb, "../Metadata/page1thumb.png"}});
  std::string page2 = Page(kShapes);
  // The division rounds down and the last piece takes what remains: a page of 100 bytes is cut
  // into 33, 33 and 34. Joining the pieces in number order gives back the page exactly.
  size_t third = page2.size() / 3;
  i["Documents/1/Pages/2.fpage/[0].piece"] = page2.substr(0, third);
  i["Documents/1/Pages/2.fpage/[1].piece"] = page2.substr(third, third);
  i["Documents/1/Pages/2.fpage/[2].last.piece"] = page2.substr(2 * third);
  // The relationships belong to the joined part 2.fpage, not to one of its pieces.
  i["Documents/1/Pages/_rels/2.fpage.rels"] = Rels({{kResource, "/Resources/DejaVuSans.ttf"}});
  i["Documents/2/FixedDocument.fdoc"] =
      R"(<FixedDocument xmlns="http://schemas.microsoft.com/xps/2005/06"><PageContent Source="Pages/1.fpage"/></FixedDocument>)";
  // One page that names the same font both relatively and from the root, though its relationships
  // list the font once.
  i["Documents/2/Pages/1.fpage"] = Page(std::string(kShapes) + kTextAndImage);
  i["Documents/2/Pages/_rels/1.fpage.rels"] =
      Rels({{kResource, "/Resources/DejaVuSans.ttf"}, {kResource, "/Resources/swatch.png"}});
  i["Resources/DejaVuSans.ttf"] = font;
  i["Resources/swatch.png"] = png;
  return p;
}

class XpsPackageTest : public ::testing::Test {
 protected:
  // Renders the small test image with Ghostscript before each test, so gs must be installed. The
  // fatal assertion stops a test that would otherwise run without its image.
  void SetUp() override {
    swatch_ = dir_.path / "swatch.png";
    ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -o " + Quote(swatch_) + " " +
                  Quote(DataDir() / "swatch.ps")),
              0);
  }
  TempDir dir_;
  fs::path swatch_;
};

// Sends each part on by its kind, as a pass-through filter does.
HRESULT SendOn(IXpsDocumentConsumer* consumer, IUnknown* part) {
  IFixedPage* page = nullptr;
  IFixedDocument* doc = nullptr;
  IFixedDocumentSequence* seq = nullptr;
  IXpsDocument* xps = nullptr;
  // QueryInterface hands out a reference of its own, which is released right after the send. The
  // comma keeps the result of the send in hr.
  HRESULT hr;
  if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&page)))) {
    hr = consumer->SendFixedPage(page), page->Release();
  } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&doc)))) {
    hr = consumer->SendFixedDocument(doc), doc->Release();
  } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&seq)))) {
    hr = consumer->SendFixedDocumentSequence(seq), seq->Release();
  } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&xps)))) {
    hr = consumer->SendXpsDocument(xps), xps->Release();
  } else {
    // Whatever is none of the four kinds above still travels on instead of being dropped.
    hr = consumer->SendXpsUnknown(part);
  }
  return hr;
}

// Reader -> queue -> one pass-through stage on its own thread -> queue ->
// writer, as the host wires a pipeline.
void PassThrough(const fs::path& in, const fs::path& out) {
  std::unique_ptr<XpsPackageReader> reader;
  std::string error;
  ASSERT_EQ(OpenXpsPackageReader(in.string(), &reader, &error), S_OK) << error;
  std::unique_ptr<XpsPackageWriter> writer;
  ASSERT_EQ(CreateXpsPackageWriter(out.string(), &writer, &error), S_OK) << error;
  // The feeder fills the first queue, the filter moves parts from it to the last, and this thread
  // empties the last into the writer, all at the same time.
  auto first = CreatePartQueue(2), last = CreatePartQueue(2);
  IInterFilterCommunicator* comm = nullptr;
  ASSERT_EQ(CreateInterFilterCommunicator(first, last, &comm), S_OK);
  std::thread feeder([&] {
    for (;;) {
      IUnknown* part = nullptr;
      // A failed read ends this loop just as the end of the package does; the check of LastError
      // after the threads have ended tells the two apart.
      if (FAILED(reader->NextPart(&part)) || !part) break;
      first->Push(part);
      part->Release();
    }
    // Marks the end of the parts. Without it the filter would go on waiting for another one.
    first->Close();
  });
  std::thread filter([&] {
    IXpsDocumentProvider* provider = nullptr;
    IXpsDocumentConsumer* consumer = nullptr;
    comm->RequestReader(reinterpret_cast<void**>(&provider));
    comm->RequestWriter(reinterpret_cast<void**>(&consumer));
    for (;;) {
      IUnknown* part = nullptr;
      if (FAILED(provider->GetXpsPart(&part)) || !part) break;
      SendOn(consumer, part);
      part->Release();
    }
    // Passes the end on to the last queue, which lets the loop on the main thread finish.
    consumer->CloseSender();
    provider->Release();
    consumer->Release();
  });
  // Holds the first failure of the writer. Later parts are still popped and released, because a
  // filter left with nobody taking its parts might never finish, and the joins below would hang.
  HRESULT added = S_OK;
  for (;;) {
    IUnknown* part = nullptr;
    if (FAILED(last->Pop(&part)) || !part) break;
    if (SUCCEEDED(added)) added = writer->AddPart(part);
    part->Release();
  }
  // Both threads are joined before any assertion that can leave the function, since destroying a
  // thread that is still joinable ends the whole process.
  feeder.join();
  filter.join();
  comm->Release();
  EXPECT_EQ(reader->LastError(), "");
  ASSERT_EQ(added, S_OK) << writer->LastError();
  // The writer is committed only after every part was accepted.
  ASSERT_EQ(writer->Commit(), S_OK) << writer->LastError();
}

void ExpectSameRendering(const fs::path& in, const fs::path& out, size_t pages) {
  std::vector<std::string> before = RenderPages(in), after = RenderPages(out);
  // Both counts are asserted before the loop, which indexes the two lists up to the expected
  // number. Pages are compared inside EXPECT_TRUE, so a failure does not print the raw image data.
  ASSERT_EQ(before.size(), pages);
  ASSERT_EQ(after.size(), pages);
  for (size_t n = 0; n < pages; ++n) {
    SCOPED_TRACE("page " + std::to_string(n + 1));
    EXPECT_TRUE(before[n] == after[n]) << "the rewritten page renders differently";
  }
}

std::string TicketOf(IUnknown* part) {
  IPartPrintTicket* ticket = nullptr;
  // Starting from "not found" makes a part that is no page, document or sequence read as "(none)",
  // the same as one of those without a ticket. Any other failure gives "(failed)" and so cannot
  // pass for a missing ticket.
  HRESULT hr = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  IFixedPage* page = nullptr;
  IFixedDocument* doc = nullptr;
  IFixedDocumentSequence* seq = nullptr;
  if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&page)))) hr = page->GetPrintTicket(&ticket), page->Release();
  else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&doc)))) hr = doc->GetPrintTicket(&ticket), doc->Release();
  else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(&seq)))) hr = seq->GetPrintTicket(&ticket), seq->Release();
  if (hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND)) return "(none)";
  if (FAILED(hr)) return "(failed)";
  std::string text = ContentOf(ticket);
  ticket->Release();
  return text;
}

std::string KindOf(IUnknown* part) {
  // Tried from top to bottom, and the first interface the part answers to names it. The pointer is
  // released at once, as the question is just whether the part has the interface.
  const std::pair<const IID*, const char*> kinds[] = {
      {&IID_IXpsDocument, "xps"}, {&IID_IFixedDocumentSequence, "sequence"}, {&IID_IFixedDocument, "document"},
      {&IID_IFixedPage, "page"},  {&IID_IPartDiscardControl, "discard"}};
  for (const auto& [iid, name] : kinds) {
    IUnknown* p = nullptr;
    if (SUCCEEDED(part->QueryInterface(*iid, reinterpret_cast<void**>(&p)))) {
      p->Release();
      return name;
    }
  }
  return "unknown";
}

std::vector<std::string> ResourcesOf(IUnknown* part) {
  std::vector<std::string> out;
  IFixedPage* page = nullptr;
  // A part that is not a page gives an empty list, so ExpectParts can make the same comparison for
  // each kind of part.
  if (FAILED(part->QueryInterface(IID_PPV_ARGS(&page)))) return out;
  IXpsPartIterator* it = nullptr;
  page->GetXpsPartIterator(&it);
  // Walks the iterator in its own order and keeps it in the result, so the tests check the order
  // of the resources as well as their names.
  for (it->Reset(); !it->IsDone(); it->Next()) {
    BSTR uri = nullptr;
    IUnknown* res = nullptr;
    it->Current(&uri, &res);
    IPartThumbnail* thumb = nullptr;
    // A thumbnail is marked in the text, which sets it apart from an image of the same page.
    bool isThumb = SUCCEEDED(res->QueryInterface(IID_PPV_ARGS(&thumb)));
    if (thumb) thumb->Release();
    out.push_back((isThumb ? "thumbnail " : "") + Utf8(std::u16string(uri, SysStringLen(uri))));
    // The name and the resource are handed to the caller anew on each turn, so both are given back
    // before the next one.
    SysFreeString(uri);
    res->Release();
  }
  it->Release();
  page->Release();
  return out;
}

// What one call of NextPart should give. For the kind "xps" the name and the ticket are left empty
// and are not compared.
struct ExpectedPart {
  std::string kind, uri, ticket;
  std::vector<std::string> resources;
};

// Takes exactly the expected parts from a fresh reader, in order, and then demands the end. A part
// too many fails just as a missing one does.
void ExpectParts(const fs::path& package, const std::vector<ExpectedPart>& expected) {
  std::unique_ptr<XpsPackageReader> reader;
  std::string error;
  ASSERT_EQ(OpenXpsPackageReader(package.string(), &reader, &error), S_OK) << error;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.kind + " " + e.uri);
    IUnknown* part = nullptr;
    ASSERT_EQ(reader->NextPart(&part), S_OK) << reader->LastError();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(KindOf(part), e.kind);
    if (e.kind != "xps") {
      EXPECT_EQ(UriOf(part), e.uri);
      EXPECT_EQ(TicketOf(part), e.ticket);
    }
    EXPECT_EQ(ResourcesOf(part), e.resources);
    part->Release();
  }
  // Starts as a non-null marker that is never followed as a pointer. The check below passes only
  // if NextPart itself wrote null at the end.
  IUnknown* end = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(reader->NextPart(&end), S_OK);
  EXPECT_EQ(end, nullptr);
}

TEST_F(XpsPackageTest, HandMadePackageGivesItsPartsInDocumentOrder) {
  fs::path in = dir_.path / "rich.xps";
  BuildPackage(RichPackage(swatch_).items, in);
  const std::string font = "/Resources/DejaVuSans.ttf", image = "/Resources/swatch.png";
  // Names appear in their stored spelling, although the package refers to the first document in
  // lower case and to the font through an escape.
  ExpectParts(in, {
                      {"xps", "", "", {}},
                      {"sequence", "/FixedDocumentSequence.fdseq", Ticket("job"), {}},
                      {"document", "/Documents/1/FixedDocument.fdoc", Ticket("document 1"), {}},
                      {"page",
                       "/Documents/1/Pages/1.fpage",
                       Ticket("page 1"),
                       {font, image, "thumbnail /Documents/1/Metadata/page1thumb.png"}},
                      {"page", "/Documents/1/Pages/2.fpage", "(none)", {font}},
                      {"document", "/Documents/2/FixedDocument.fdoc", "(none)", {}},
                      {"page", "/Documents/2/Pages/1.fpage", "(none)", {font, image}},
                  });
}

TEST_F(XpsPackageTest, InterleavedPiecesAreJoinedInOrder) {
  fs::path in = dir_.path / "rich.xps";
  HandMade p = RichPackage(swatch_);
  BuildPackage(p.items, in);
  std::unique_ptr<XpsPackageReader> reader;
  std::string error;
  ASSERT_EQ(OpenXpsPackageReader(in.string(), &reader, &error), S_OK) << error;
  // The fifth part, at index 4, is the interleaved page; before it come the package, the sequence,
  // the first document and its first page.
  for (int n = 0; n < 5; ++n) {
    IUnknown* part = nullptr;
    ASSERT_EQ(reader->NextPart(&part), S_OK);
    if (n == 4) {
      IFixedPage* page = nullptr;
      ASSERT_EQ(part->QueryInterface(IID_PPV_ARGS(&page)), S_OK);
      // Compares the bytes exactly, so a piece that is out of order, doubled or dropped shows at
      // once.
      EXPECT_EQ(ContentOf(page), Page(kShapes));
      page->Release();
    }
    part->Release();
  }
}

TEST_F(XpsPackageTest, HandMadePackageRoundTripsPixelIdentical) {
  fs::path in = dir_.path / "rich.xps", out = dir_.path / "out.xps";
  BuildPackage(RichPackage(swatch_).items, in);
  PassThrough(in, out);
  // Two pages from the first document and one from the second.
  ExpectSameRendering(in, out, 3);
  // The output keeps every level's ticket and both documents, and stores the
  // shared font and image once.
  const std::string font = "/Resources/DejaVuSans.ttf", image = "/Resources/swatch.png";
  ExpectParts(out, {
                       {"xps", "", "", {}},
                       {"sequence", "/FixedDocumentSequence.fdseq", Ticket("job"), {}},
                       {"document", "/Documents/1/FixedDocument.fdoc", Ticket("document 1"), {}},
                       {"page",
                        "/Documents/1/Pages/1.fpage",
                        Ticket("page 1"),
                        {font, image, "thumbnail /Documents/1/Metadata/page1thumb.png"}},
                       {"page", "/Documents/1/Pages/2.fpage", "(none)", {font}},
                       {"document", "/Documents/2/FixedDocument.fdoc", "(none)", {}},
                       {"page", "/Documents/2/Pages/1.fpage", "(none)", {font, image}},
                   });
  std::vector<std::string> items = ZipItems(out);
  // ZIP item names have no leading slash, unlike the part names above. Three pages use the font,
  // so a writer that stored it once per page would give a count of three.
  EXPECT_EQ(std::count(items.begin(), items.end(), "Resources/DejaVuSans.ttf"), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), "Resources/swatch.png"), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), "Metadata/thumb.png"), 1) << "the package thumbnail is kept";
  // The page that came in as three pieces goes out as a single item.
  for (const auto& item : items) EXPECT_EQ(item.find(".piece"), std::string::npos) << item;
}

TEST_F(XpsPackageTest, GhostscriptXpsRoundTripsPixelIdentical) {
  fs::path in = dir_.path / "gs.xps", out = dir_.path / "gs-out.xps";
  ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=xpswrite -o " + Quote(in) + " " +
                Quote(DataDir() / "two_pages.ps")),
            0);
  PassThrough(in, out);
  ExpectSameRendering(in, out, 2);
  // The finished package is an ordinary file of this process, readable by
  // the user's other programs, not the private temporary it was written as.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The mask can only be read by setting it, hence the call with 0 and the one that restores it at
  // once. With a mask of 022 the package must have the mode 0644.
  EXPECT_EQ(fs::status(out).permissions(), fs::perms(0666 & ~mask));
}

TEST_F(XpsPackageTest, FailedWriteLeavesNoOutputAndNoTemporaryFiles) {
  // The output gets a directory of its own, so the check at the end can simply ask whether that
  // directory is empty.
  fs::path target = dir_.path / "out" / "job.xps";
  fs::create_directories(target.parent_path());
  std::unique_ptr<XpsPackageWriter> writer;
  std::string error;
  ASSERT_EQ(CreateXpsPackageWriter(target.string(), &writer, &error), S_OK) << error;
  // Two different pages under one name are fine (the second is renamed); two
  // different resources under one name would corrupt a page.
  auto queue = CreatePartQueue(1);
  // One queue serves as both input and output of the communicator. What the consumer sends can
  // thus be popped straight back here, without a filter or a second thread.
  IInterFilterCommunicator* comm = nullptr;
  ASSERT_EQ(CreateInterFilterCommunicator(queue, queue, &comm), S_OK);
  IXpsDocumentConsumer* consumer = nullptr;
  comm->RequestWriter(reinterpret_cast<void**>(&consumer));
  for (const char* content : {"font one", "font two"}) {
    IFixedPage* page = nullptr;
    IPrintWriteStream* ws = nullptr;
    // The new part comes with a stream for its content, which is written and closed before the
    // part is sent on.
    ASSERT_EQ(consumer->GetNewEmptyPart(u"/p.fpage", IID_IFixedPage, reinterpret_cast<void**>(&page), &ws), S_OK);
    ws->WriteBytes(Page("").data(), ULONG(Page("").size()), nullptr);
    ws->Close();
    ws->Release();
    IPartFont* font = nullptr;
    ASSERT_EQ(consumer->GetNewEmptyPart(u"/f.ttf", IID_IPartFont, reinterpret_cast<void**>(&font), &ws), S_OK);
    ws->WriteBytes(content, ULONG(strlen(content)), nullptr);
    ws->Close();
    ws->Release();
    // Attaches the font to the page, so the writer meets it through the page and not as a part
    // sent by itself.
    page->SetPagePart(font);
    font->Release();
    ASSERT_EQ(consumer->SendFixedPage(page), S_OK);
    page->Release();
    IUnknown* sent = nullptr;
    ASSERT_EQ(queue->Pop(&sent), S_OK);
    HRESULT hr = writer->AddPart(sent);
    sent->Release();
    // The sixth character tells the rounds apart: "font one" has an o there and "font two" a t.
    // The second round sends other bytes under the name /f.ttf, which must be refused with that
    // name in the error.
    if (content[5] == 't') {
      EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
      EXPECT_NE(writer->LastError().find("/f.ttf"), std::string::npos) << writer->LastError();
    } else {
      EXPECT_EQ(hr, S_OK) << writer->LastError();
    }
  }
  consumer->Release();
  comm->Release();
  // A writer that has refused a part must not be able to finish the package afterwards.
  EXPECT_TRUE(FAILED(writer->Commit()));
  // The writer is destroyed before the directory is checked, so whatever it clears away at its end
  // is already gone.
  writer.reset();
  EXPECT_TRUE(fs::is_empty(target.parent_path())) << "no output and no temporary file may be left";
}

// The package's file may stop growing at any byte: the writer gathers what
// it writes, so the failure comes when a gathered piece goes to the file,
// and must still fail the package, name why and leave nothing behind.
TEST_F(XpsPackageTest, APackageThatCannotGrowFailsAndLeavesNothing) {
  fs::path in = dir_.path / "rich.xps", out = dir_.path / "out" / "job.xps";
  BuildPackage(RichPackage(swatch_).items, in);
  fs::path whole = dir_.path / "whole.xps";
  PassThrough(in, whole);
  // The size of a complete run over the same input. The limits below are derived from it, so they
  // fall inside what the child will have to write.
  const rlim_t size = fs::file_size(whole);
  fs::create_directories(out.parent_path());
  // A header, mid-way, and all but the end of the directory.
  for (rlim_t limit : {rlim_t(100), size / 2, size - 10}) {
    SCOPED_TRACE("the file may hold " + std::to_string(limit) + " bytes");
    // The child inherits a copy of any buffered output; emptying the buffers first keeps it from
    // being printed twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
      struct rlimit r {};
      // The limit holds for the rest of the process's life and for every file it writes, so it is
      // set in the child and not in the test itself.
      r.rlim_cur = r.rlim_max = limit;
      if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(2);
      std::unique_ptr<XpsPackageReader> reader;
      std::unique_ptr<XpsPackageWriter> writer;
      std::string error;
      if (OpenXpsPackageReader(in.string(), &reader, &error) != S_OK) _exit(2);
      if (CreateXpsPackageWriter(out.string(), &writer, &error) != S_OK) _exit(2);
      HRESULT hr = S_OK;
      for (;;) {
        IUnknown* part = nullptr;
        if (FAILED(reader->NextPart(&part)) || !part) break;
        // After a failure the remaining parts are read and released but no longer added, so hr
        // keeps the first error. Where the failure falls depends on the limit, and it may come as
        // late as the commit.
        if (SUCCEEDED(hr)) hr = writer->AddPart(part);
        part->Release();
      }
      if (SUCCEEDED(hr)) hr = writer->Commit();
      // The error text has to be fetched while the writer still exists.
      bool named = writer->LastError().find(std::strerror(EFBIG)) != std::string::npos;
      // _exit runs no destructors, so the writer is destroyed by hand. Otherwise its temporary
      // file could stay behind and fail the parent's check of the directory.
      writer.reset();
      _exit(hr == HRESULT_FROM_WIN32(ERROR_WRITE_FAULT) && named ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit code to read, so that case fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: no reader or writer; 3: the package did not fail as a write fault naming why";
    EXPECT_TRUE(fs::is_empty(out.parent_path())) << "no output and no temporary file may be left";
  }
}

// One way to spoil the rich package, with the error it must give. The damage is done to the item
// map, so the ZIP file around it stays well formed.
struct Malformed {
  const char* name;
  std::function<void(std::map<std::string, std::string>&)> damage;
  HRESULT hr;
  const char* message;  // part of the error text
};

TEST_F(XpsPackageTest, MalformedPackagesGiveClearErrors) {
  const HRESULT invalid = HRESULT_FROM_WIN32(ERROR_INVALID_DATA), outside = HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME);
  const Malformed cases[] = {
      {"no content types", [](auto& i) { i.erase("[Content_Types].xml"); }, invalid, "[Content_Types].xml is missing"},
      {"no start part", [](auto& i) { i["_rels/.rels"] = Rels({}); }, invalid, "no fixed-representation start part"},
      {"start part missing",
       [](auto& i) { i.erase("FixedDocumentSequence.fdseq"); },
       invalid,
       "leads to nothing: /FixedDocumentSequence.fdseq"},
      {"malformed sequence",
       [](auto& i) { i["FixedDocumentSequence.fdseq"] = "<FixedDocumentSequence><Document"; },
       invalid,
       "FixedDocumentSequence /FixedDocumentSequence.fdseq is malformed"},
      {"relationships with a DTD",
       [](auto& i) {
         // The first 38 characters are the XML declaration that Rels writes. It is cut off and
         // written again before the document type, because a declaration may stand only at the
         // very start.
         i["_rels/.rels"] = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]>" + i["_rels/.rels"].substr(38);
       },
       invalid,
       "document type declaration"},
      {"document missing",
       [](auto& i) { i.erase("Documents/2/FixedDocument.fdoc"); },
       invalid,
       "FixedDocument /Documents/2/FixedDocument.fdoc is missing"},
      {"document outside the package",
       [](auto& i) {
         // Two steps up from the root have nowhere to lead, and the reference must fail as a bad
         // path, not as a missing part.
         i["FixedDocumentSequence.fdseq"] =
             R"(<FixedDocumentSequence xmlns="http://schemas.microsoft.com/xps/2005/06"><DocumentReference Source="../../etc/passwd"/></FixedDocumentSequence>)";
       },
       outside,
       "outside the package: ../../etc/passwd"},
      {"page missing", [](auto& i) { i.erase("Documents/2/Pages/1.fpage"); }, invalid, "FixedPage /Documents/2/Pages/1.fpage is missing"},
      {"resource relationship to nothing",
       [](auto& i) { i.erase("Resources/swatch.png"); },
       invalid,
       "leads to nothing: ../../../Resources/swatch.png"},
      {"ticket relationship outside the package",
       [](auto& i) { i["Documents/1/_rels/FixedDocument.fdoc.rels"] = Rels({{kTicket, "/../../x.xml"}}); },
       outside,
       "leads outside the package: /../../x.xml"},
      {"interleaved piece missing",
       [](auto& i) { i.erase("Documents/1/Pages/2.fpage/[1].piece"); },
       invalid,
       "interleaved part /Documents/1/Pages/2.fpage has missing"},
      {"interleaved part without its last piece",
       [](auto& i) {
         // Stores the last piece under an ordinary piece name, so all the bytes are present and
         // only the mark of the end is lost.
         i["Documents/1/Pages/2.fpage/[2].piece"] = i["Documents/1/Pages/2.fpage/[2].last.piece"];
         i.erase("Documents/1/Pages/2.fpage/[2].last.piece");
       },
       invalid,
       "interleaved part /Documents/1/Pages/2.fpage"},
      {"page of the wrong content type",
       [](auto& i) {
         // The target exists but its extension gives it the type image/png, so the type must be
         // what refuses it.
         i["Documents/2/FixedDocument.fdoc"] =
             R"(<FixedDocument xmlns="http://schemas.microsoft.com/xps/2005/06"><PageContent Source="/Resources/swatch.png"/></FixedDocument>)";
       },
       invalid,
       "page /Resources/swatch.png is not a FixedPage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh package, so one damage does not carry over into the next.
    HandMade p = RichPackage(swatch_);
    c.damage(p.items);
    fs::path file = dir_.path / "bad.xps";
    BuildPackage(p.items, file);
    std::unique_ptr<XpsPackageReader> reader;
    std::string error;
    HRESULT hr = OpenXpsPackageReader(file.string(), &reader, &error);
    // Structure errors show at once; errors in later parts when they are reached.
    for (int n = 0; SUCCEEDED(hr) && n < 20; ++n) {
      IUnknown* part = nullptr;
      // The cap of 20 calls is well above the seven parts of the whole package. It ends the test
      // with a plain failure if the reader should never reach its end.
      hr = reader->NextPart(&part);
      if (part) part->Release();
      if (SUCCEEDED(hr) && !part) break;
      // A failed open fills in the error itself; for a failure in a later part the text comes from
      // the reader.
      if (FAILED(hr)) error = reader->LastError();
    }
    EXPECT_EQ(hr, c.hr) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Reads the parts of a package of a few parts until its end or a failure.
HRESULT ReadAllParts(XpsPackageReader* reader) {
  HRESULT hr = S_OK;
  // Stops at a failure, at a null part, which marks the end, or after 20 parts. The cap keeps a
  // reader that never ends from hanging the test.
  for (int n = 0; SUCCEEDED(hr) && n < 20; ++n) {
    IUnknown* part = nullptr;
    hr = reader->NextPart(&part);
    if (part) part->Release();
    if (SUCCEEDED(hr) && !part) break;
  }
  return hr;
}

// Calls `edit` with the local header of `item` and, when `directory`, with
// its directory entry as well; `local` says which of the two it is given.
void EditHeaders(std::string& zip, const std::string& item, bool directory,
                 const std::function<void(char* header, bool local)>& edit) {
  // For both kinds of header: the signature, where the length of the name stands, and where the
  // name begins. A local header has its name at byte 30, a directory entry at byte 46.
  for (const auto& [signature, nameLengthAt, nameAt, local] :
       {std::tuple{std::string("PK\x03\x04", 4), 26, 30, true},
        std::tuple{std::string("PK\x01\x02", 4), 28, 46, false}}) {
    if (!local && !directory) continue;
    // Searches the raw bytes for the signature, which compressed data could also contain by
    // chance; the comparison of the name passes over such places. Edits happen in place and leave
    // the length alone, so later offsets stay right.
    for (size_t i = zip.find(signature); i != std::string::npos; i = zip.find(signature, i + 4)) {
      uint16_t nameLength;
      // Headers may begin at any byte, so the number is copied out instead of read through a
      // pointer. The ZIP format stores it low byte first, which matches a little-endian host.
      std::memcpy(&nameLength, zip.data() + i + nameLengthAt, 2);
      if (zip.compare(i + nameAt, nameLength, item) == 0) edit(zip.data() + i, local);
    }
  }
}

// Sets the size that the ZIP headers (local and central) claim for `item`.
void ClaimSize(std::string& zip, const std::string& item, uint32_t size) {
  // The uncompressed size stands at byte 22 of the local header and at byte 24 of the directory
  // entry. Both are changed so that they agree with each other and only the data contradicts them.
  EditHeaders(zip, item, true, [&](char* header, bool local) { std::memcpy(header + (local ? 22 : 24), &size, 4); });
}

TEST_F(XpsPackageTest, APartThatClaimsASizeItDoesNotHoldFailsWithoutTakingIt) {
  HandMade p = RichPackage(swatch_);
  fs::path file = dir_.path / "claims.xps";
  BuildPackage(p.items, file);
  std::string zip = brnt::testing::ReadHostFile(file);
  // 0x7FFFFFF0 is 16 bytes short of 2 GiB, still a positive number in 32 signed bits, while the
  // page itself is tiny.
  ClaimSize(zip, "Documents/1/Pages/1.fpage", 0x7FFFFFF0);
  brnt::testing::WriteHostFile(file, zip);
  // In a child of its own, whose peak memory the parent reads afterwards.
  fflush(nullptr);
  // The peak memory of a process never goes down again, so measuring it in the test process would
  // include whatever earlier tests had used.
  pid_t pid = fork();
  if (pid == 0) {
    std::unique_ptr<XpsPackageReader> reader;
    std::string error;
    if (OpenXpsPackageReader(file.string(), &reader, &error) != S_OK) _exit(2);
    HRESULT hr = ReadAllParts(reader.get());
    bool named = reader->LastError().find("/Documents/1/Pages/1.fpage") != std::string::npos;
    _exit(hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA) && named ? 0 : 3);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of just this child, where a general query would mix in other children.
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the package did not open; 3: the page did not fail, naming itself";
  // The peak is given in kilobytes on Linux, so the bound is 1 GiB. That is half the claimed size,
  // and a buffer of that size, once filled, would go over it.
  EXPECT_LT(usage.ru_maxrss, 1024 * 1024) << "kilobytes at the peak: the claimed 2 GiB were taken";
}

// A claim near the truth sizes the part's buffer; the part must still end
// where its claim says, neither before nor after.
TEST_F(XpsPackageTest, APartWhoseClaimedSizeIsWrongIsDamaged) {
  HandMade p = RichPackage(swatch_);
  const std::string item = "Documents/1/Pages/1.fpage";
  // The true size, taken from the item before it is zipped; the claims below are set around it.
  const uint32_t size = uint32_t(p.items[item].size());
  const struct {
    const char* name;
    uint32_t claim;
  } cases[] = {
      {"a byte more than it holds", size + 1},
      {"a byte less than it holds", size - 1},
      {"nothing", 0},
      {"a megabyte more", size + (1u << 20)},
  };
  fs::path file = dir_.path / "claims.xps";
  BuildPackage(p.items, file);
  const std::string original = brnt::testing::ReadHostFile(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string zip = original;
    ClaimSize(zip, item, c.claim);
    brnt::testing::WriteHostFile(file, zip);
    std::unique_ptr<XpsPackageReader> reader;
    std::string error;
    // Opening still succeeds, since the wrong claim concerns a page and comes to light when that
    // page is read.
    ASSERT_EQ(OpenXpsPackageReader(file.string(), &reader, &error), S_OK) << error;
    HRESULT hr = ReadAllParts(reader.get());
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    // The error must call this very part damaged; a failure in some other part would return the
    // same code.
    EXPECT_NE(reader->LastError().find("/" + item + " is damaged"), std::string::npos) << reader->LastError();
  }
}

void Put16(char* at, uint16_t value) { std::memcpy(at, &value, 2); }

// An item is read only as the directory describes it: its local header
// names it as the directory does, and a flag or method that the reader
// cannot honour is refused rather than read as if it were not there.
TEST_F(XpsPackageTest, AnItemTheReaderCannotHonourIsRefusedNamingThePart) {
  const std::string item = "Documents/1/Pages/1.fpage";
  const struct {
    const char* name;
    bool directory;  // the directory entry is edited too, so that the two agree
    // Gets the start of a header and whether it is the local one, as the same field lies at
    // different offsets in the two: the flags at 6 or 8, the method at 8 or 10. In the first case,
    // byte 30 + 18 is the 1 of "1.fpage", which becomes an X.
    std::function<void(char*, bool)> edit;
    const char* message;
  } cases[] = {
      {"a local header naming another item", false, [](char* h, bool) { h[30 + 18] = 'X'; },
       "cannot be read: its local header does not match the directory"},
      {"an encrypted item", true, [](char* h, bool local) { h[local ? 6 : 8] |= 1; },
       "cannot be read: No password provided"},
      {"an item of bzip2", true, [](char* h, bool local) { Put16(h + (local ? 8 : 10), 12); },
       "cannot be read: Compression method not supported"},
  };
  HandMade p = RichPackage(swatch_);
  fs::path file = dir_.path / "headers.xps";
  BuildPackage(p.items, file);
  const std::string original = brnt::testing::ReadHostFile(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string zip = original;
    EditHeaders(zip, item, c.directory, c.edit);
    // Guards against an edit that matched no header, which would leave a good package and make the
    // checks below misleading.
    ASSERT_NE(zip, original);
    brnt::testing::WriteHostFile(file, zip);
    std::unique_ptr<XpsPackageReader> reader;
    std::string error;
    // The package opens although one item cannot be read; the refusal belongs to the part and
    // comes when its turn does.
    ASSERT_EQ(OpenXpsPackageReader(file.string(), &reader, &error), S_OK) << error;
    EXPECT_EQ(ReadAllParts(reader.get()), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_NE(reader->LastError().find("part /" + item + " " + c.message), std::string::npos) << reader->LastError();
  }
}

// The CRC-32 that ZIP uses, worked out bit by bit. The register starts with all bits set and is
// inverted at the end, so empty data gives 0.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  // Bytes are taken as unsigned, because a negative char would be widened with ones and spoil the
  // upper bits of the register.
  for (unsigned char b : bytes) {
    crc ^= b;
    // 0 minus the lowest bit is either all ones or zero, so the polynomial is mixed in just when
    // the bit shifted out is 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

// Writes a number low byte first, as ZIP headers need it: Le(10, 2) gives the bytes 0A 00. Bits
// beyond the given number of bytes are dropped.
std::string Le(uint64_t value, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += char(value >> (8 * i));
  return s;
}

// A stored ZIP item's local header and data, and its directory entry.
std::string LocalItem(const std::string& name, const std::string& data) {
  // The fixed fields add up to 30 bytes, so the data begins at 30 plus the length of the name. The
  // method is 0, stored, which is why the same size is written twice.
  return "PK\x03\x04" + Le(10, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) + Le(Crc32(data), 4) + Le(data.size(), 4) +
         Le(data.size(), 4) + Le(name.size(), 2) + Le(0, 2) + name + data;
}
std::string DirectoryEntry(const std::string& name, const std::string& data, uint32_t localAt) {
  // The fixed fields add up to 46 bytes. The run of six zero bytes covers the lengths of the extra
  // field and the comment and the disk number, and localAt is where the item's local header starts
  // in the file.
  return "PK\x01\x02" + Le(20, 2) + Le(10, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) + Le(Crc32(data), 4) +
         Le(data.size(), 4) + Le(data.size(), 4) + Le(name.size(), 2) + Le(0, 6) + Le(0, 2) + Le(0, 4) +
         Le(localAt, 4) + name;
}

// Items that share bytes: a package that holds the whole of one item
// inside the data of another. Each item reads well on its own, with its
// own name and check sum; together they claim parts the file does not
// hold, the way a ZIP bomb repeats one deflated block many times over.
TEST_F(XpsPackageTest, ItemsThatOverlapAreNotAPackage) {
  const std::string inner = "Resources/inner.png", outer = "Resources/outer.png", bytes = "inner bytes";
  const std::string innerItem = LocalItem(inner, bytes);
  // The data of the outer item is the complete inner item, header included, so those bytes are in
  // the file once but will be listed twice.
  const std::string local = LocalItem(outer, innerItem);
  // The inner header starts right after the outer header and name: 30 + 19 = 49. Both entries
  // therefore point at real headers, with sizes and check sums that hold.
  const std::string directory =
      DirectoryEntry(outer, innerItem, 0) + DirectoryEntry(inner, bytes, uint32_t(30 + outer.size()));
  // The closing record: two entries, the size of the directory, and its start, which is the length
  // of the items before it.
  const std::string end =
      "PK\x05\x06" + Le(0, 4) + Le(2, 2) + Le(2, 2) + Le(directory.size(), 4) + Le(local.size(), 4) + Le(0, 2);
  fs::path file = dir_.path / "overlap.xps";
  brnt::testing::WriteHostFile(file, local + directory + end);
  std::unique_ptr<XpsPackageReader> reader;
  std::string error;
  // The file holds no [Content_Types].xml either, so this code shows that the overlap is found
  // before the content of the package is looked at.
  EXPECT_EQ(OpenXpsPackageReader(file.string(), &reader, &error), HRESULT_FROM_WIN32(ERROR_BAD_FORMAT));
  EXPECT_NE(error.find("not a ZIP file (item " + outer + " overlaps " + inner + ")"), std::string::npos) << error;
}

TEST_F(XpsPackageTest, FilesThatAreNotPackagesAreRefused) {
  // The file called missing is never created, while empty becomes a proper ZIP file that lacks the
  // items of a package.
  fs::path text = dir_.path / "text.xps", missing = dir_.path / "missing.xps", empty = dir_.path / "empty.xps";
  brnt::testing::WriteHostFile(text, "%PDF-1.4 not a zip at all");
  BuildPackage({{"readme.txt", "a ZIP, but no package"}}, empty);
  const struct {
    fs::path file;
    HRESULT hr;
    const char* message;
  } cases[] = {
      {text, HRESULT_FROM_WIN32(ERROR_BAD_FORMAT), "is not an XPS package: not a ZIP file"},
      {missing, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "no such file"},
      {empty, HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "[Content_Types].xml is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    std::unique_ptr<XpsPackageReader> reader;
    std::string error;
    EXPECT_EQ(OpenXpsPackageReader(c.file.string(), &reader, &error), c.hr);
    // No reader may be handed out along with an error, so the pointer has to stay null.
    EXPECT_EQ(reader, nullptr);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace

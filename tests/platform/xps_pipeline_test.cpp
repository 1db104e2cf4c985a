// The plumbing between filters: queues, the page write stream, resources of
// pages, PrintTickets at every level, the property bag.
#include "xps_support.h"

#include <winplat/pipeline_host.h>

#include <thread>

namespace {

using namespace xpstest;
using winplat::pipeline::CreateInterFilterCommunicator;
using winplat::pipeline::CreatePartQueue;
using winplat::pipeline::CreatePropertyBag;
using winplat::pipeline::PartQueue;

// One code stands for several kinds of absence in these tests: a missing resource, print ticket or
// property, and an iterator that has run past its last entry.
const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// One filter's view: its consumer writes into `out`; the test reads `out`
// as the next filter would.
struct Stage {
  // Each queue holds up to four parts, and a push to a full queue waits. The single-threaded tests
  // stay below that limit, so they do not block on their own sends.
  std::shared_ptr<PartQueue> in = CreatePartQueue(4), out = CreatePartQueue(4);
  ComPtr<IInterFilterCommunicator> comm;
  ComPtr<IXpsDocumentConsumer> consumer;
  ComPtr<IXpsDocumentProvider> provider;
  // The order of the queues decides the direction: the provider reads from `in` and the consumer
  // writes to `out`. Tests feed `in` directly when they exercise the provider.
  Stage() {
    EXPECT_EQ(CreateInterFilterCommunicator(in, out, comm.ReleaseAndGetAddressOf()), S_OK);
    comm->RequestWriter(consumer.ReleaseAndGetVoidAddress());
    comm->RequestReader(provider.ReleaseAndGetVoidAddress());
  }
  // A new part whose content is `content`.
  template <class T>
  T* NewPart(const char16_t* uri, const std::string& content) {
    // The caller owns the returned reference and must release it. The stream is closed before the
    // part is returned, because written bytes take effect downstream only once Close has run.
    T* part = nullptr;
    IPrintWriteStream* ws = nullptr;
    // The interface id is derived from T, so the pointer type and the requested kind of part
    // cannot drift apart behind the cast.
    EXPECT_EQ(consumer->GetNewEmptyPart(uri, InterfaceId<T>::value, reinterpret_cast<void**>(&part), &ws), S_OK);
    ws->WriteBytes(content.data(), ULONG(content.size()), nullptr);
    ws->Close();
    ws->Release();
    return part;
  }
  // Sends through the consumer but pops straight from `out`, taking the place of the next filter.
  // The caller keeps its reference to `page` and gets a second one to release for the result;
  // QueryInterface takes that one before the popped reference is dropped.
  IFixedPage* SendAndReceive(IFixedPage* page) {
    EXPECT_EQ(consumer->SendFixedPage(page), S_OK);
    IUnknown* got = nullptr;
    EXPECT_EQ(out->Pop(&got), S_OK);
    IFixedPage* next = nullptr;
    EXPECT_EQ(got->QueryInterface(IID_PPV_ARGS(&next)), S_OK);
    got->Release();
    return next;
  }
};

// Follows one page through three hand-overs. At each one the test compares what the writing filter
// still sees with what its successor sees, since a rewrite must become visible only by sending the
// page on.
TEST(XpsPageTest, WriteStreamBecomesWhatTheNextFilterReads) {
  Stage s;
  IFixedPage* made = s.NewPart<IFixedPage>(u"/Documents/1/Pages/1.fpage", "original");
  EXPECT_EQ(ContentOf(made), "") << "a new part is empty for the filter that makes it";
  IFixedPage* page = s.SendAndReceive(made);  // as the next filter receives it
  made->Release();
  EXPECT_EQ(ContentOf(page), "original");
  IPrintWriteStream* ws = nullptr;
  ASSERT_EQ(page->GetWriteStream(&ws), S_OK);
  ws->WriteBytes("new ", 4, nullptr);
  ws->WriteBytes("content", 7, nullptr);
  EXPECT_EQ(ContentOf(page), "original") << "before Close the page still reads its own bytes";
  ws->Close();
  EXPECT_EQ(ContentOf(page), "original") << "the filter that wrote still reads what it received";
  // Close is final: a later write is refused, and the check after the next send shows that "late"
  // did not get into the content.
  EXPECT_EQ(ws->WriteBytes("late", 4, nullptr), E_UNEXPECTED);
  ws->Release();
  IFixedPage* next = s.SendAndReceive(page);
  EXPECT_EQ(ContentOf(next), "new content");
  EXPECT_EQ(UriOf(next), "/Documents/1/Pages/1.fpage");
  // The next filter passes the page on without writing: its content stays.
  IFixedPage* third = s.SendAndReceive(next);
  EXPECT_EQ(ContentOf(third), "new content");
  third->Release();
  next->Release();
  page->Release();
}

// However a filter cuts what it writes (all at once, byte by byte, pieces
// that fill the stream's room exactly or overrun it, nothing at all), the
// next filter reads exactly those bytes in that order.
TEST(XpsPageTest, WriteStreamKeepsEveryWriteInOrder) {
  // 65536 bytes. The rows below place writes on, just under and just over multiples of this size;
  // the last one adds up to six rooms and one byte, 393217 in total.
  const size_t kRoom = size_t(64) << 10;
  const struct {
    const char* name;
    std::vector<size_t> writes;  // sizes, in order
  } rows[] = {
      {"one write", {300000}},
      {"nothing", {}},
      {"a write of nothing among others", {10, 0, 10}},
      {"byte by byte", std::vector<size_t>(3000, 1)},
      {"pieces that fill the room exactly", {100, kRoom, kRoom, 5}},
      {"pieces that overrun the room", {kRoom + 1, kRoom - 1, 3 * kRoom, 1, kRoom}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Stage s;
    // The page starts with "old" and is sent once before the rewrite, so leftover earlier content
    // would show up in the comparison.
    IFixedPage* page = s.NewPart<IFixedPage>(u"/p.fpage", "old");
    IFixedPage* received = s.SendAndReceive(page);
    page->Release();
    IPrintWriteStream* ws = nullptr;
    ASSERT_EQ(received->GetWriteStream(&ws), S_OK);
    std::string expected;
    for (size_t size : row.writes) {
      std::string piece(size, '\0');
      // The letter depends on the offset in the whole content, not in the piece: after 100 bytes
      // the next piece starts with 'a' + 100 % 23, which is 'i'. As 65536 % 23 is 9, losing or
      // repeating one full room shifts the pattern and is noticed even where the neighbouring
      // pieces look alike.
      for (size_t i = 0; i < size; ++i) piece[i] = char('a' + (expected.size() + i) % 23);
      ULONG written = 0;
      EXPECT_EQ(ws->WriteBytes(piece.data(), ULONG(piece.size()), &written), S_OK);
      EXPECT_EQ(written, ULONG(size));
      expected += piece;
    }
    // In the row without writes, Close follows directly on GetWriteStream. The next filter must
    // then read an empty page, not "old": closing replaces the content even when nothing was
    // written.
    ws->Close();
    ws->Release();
    IFixedPage* next = s.SendAndReceive(received);
    // The comparison sits inside EXPECT_TRUE so that a failure reports two sizes instead of
    // printing hundreds of thousands of bytes.
    EXPECT_TRUE(ContentOf(next) == expected) << "read " << ContentOf(next).size() << " bytes of " << expected.size();
    next->Release();
    received->Release();
  }
}

// The counterpart to closing with no writes: here bytes are written but the stream is still open
// when the page is sent and read, so the earlier content must win.
TEST(XpsPageTest, UnclosedWriteStreamLeavesTheContent) {
  Stage s;
  IFixedPage* page = s.NewPart<IFixedPage>(u"/p.fpage", "kept");
  IPrintWriteStream* ws = nullptr;
  page->GetWriteStream(&ws);
  ws->WriteBytes("lost", 4, nullptr);
  IFixedPage* next = s.SendAndReceive(page);
  EXPECT_EQ(ContentOf(next), "kept");
  ws->Release();
  next->Release();
  page->Release();
}

TEST(XpsPageTest, ResourcesAreKeptOnceInOrderAndFoundByName) {
  Stage s;
  IFixedPage* page = s.NewPart<IFixedPage>(u"/Documents/1/Pages/1.fpage", "<FixedPage/>");
  IPartFont* font = s.NewPart<IPartFont>(u"/Resources/Font.ttf", "font");
  IPartImage* image = s.NewPart<IPartImage>(u"/Resources/a.png", "image");
  IPartColorProfile* profile = s.NewPart<IPartColorProfile>(u"/Resources/p.icc", "icc");
  IPartResourceDictionary* dict = s.NewPart<IPartResourceDictionary>(u"/Resources/d.dict", "dict");
  IPartThumbnail* thumb = s.NewPart<IPartThumbnail>(u"/Metadata/t.png", "thumb");
  IPartFont* sameName = s.NewPart<IPartFont>(u"/resources/FONT.TTF", "other object, same part");
  // Seven calls succeed but only five entries remain. The second `font` is the same object, and
  // `sameName` differs from the first font only in the case of its URI; both are accepted without
  // adding an entry or replacing the first one.
  for (IUnknown* r : std::initializer_list<IUnknown*>{font, image, font, profile, dict, thumb, sameName}) {
    EXPECT_EQ(page->SetPagePart(r), S_OK);
  }
  EXPECT_EQ(page->SetPagePart(page), E_INVALIDARG) << "a page is no resource";
  IFixedPage* next = s.SendAndReceive(page);
  std::vector<std::string> order;
  IXpsPartIterator* it = nullptr;
  ASSERT_EQ(next->GetXpsPartIterator(&it), S_OK);
  // The second pass shows that Reset rewinds a finished iterator and that walking the list does
  // not change it.
  for (int pass = 0; pass < 2; ++pass) {
    order.clear();
    for (it->Reset(); !it->IsDone(); it->Next()) {
      BSTR uri = nullptr;
      IUnknown* part = nullptr;
      // Current hands over both results: the caller frees the string and releases the part.
      ASSERT_EQ(it->Current(&uri, &part), S_OK);
      order.push_back(Utf8(std::u16string(uri, SysStringLen(uri))));
      SysFreeString(uri);
      part->Release();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"/Resources/Font.ttf", "/Resources/a.png", "/Resources/p.icc",
                                                "/Resources/d.dict", "/Metadata/t.png"}));
  }
  BSTR uri = nullptr;
  IUnknown* none = nullptr;
  // The second pass left the iterator at its end, where Current reports an error instead of
  // repeating the last entry.
  EXPECT_EQ(it->Current(&uri, &none), kNotFound);
  it->Release();
  // Names are resolved against the page's own URI and compared without regard to case. From
  // /Documents/1/Pages/, three steps up reach the root, so the second name becomes
  // /resources/a.PNG and finds /Resources/a.png. In the third, %70 is the escape for 'p', giving
  // /Resources/p.icc. A null content marks a name that must not be found.
  const struct {
    const char16_t* name;
    const char* content;
  } lookups[] = {
      {u"/Resources/Font.ttf", "font"},
      {u"../../../resources/a.PNG", "image"},
      {u"/Resources/%70.icc", "icc"},
      {u"/Resources/missing.ttf", nullptr},
  };
  for (const auto& l : lookups) {
    SCOPED_TRACE(Utf8(l.name));
    IUnknown* part = nullptr;
    HRESULT hr = next->GetPagePart(l.name, &part);
    if (!l.content) {
      EXPECT_EQ(hr, kNotFound);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    IPartBase* base = nullptr;
    part->QueryInterface(IID_PPV_ARGS(&base));
    EXPECT_EQ(ContentOf(base), l.content);
    base->Release();
    part->Release();
  }
  // The second delete must fail, which shows that the first removed the entry itself. The test's
  // own reference to the image is separate and is released further down.
  EXPECT_EQ(next->DeleteResource(u"/Resources/a.png"), S_OK);
  EXPECT_EQ(next->DeleteResource(u"/Resources/a.png"), kNotFound);
  IUnknown* gone = nullptr;
  EXPECT_EQ(next->GetPagePart(u"/Resources/a.png", &gone), kNotFound);
  for (IUnknown* r : std::initializer_list<IUnknown*>{font, image, profile, dict, thumb, sameName}) r->Release();
  next->Release();
  page->Release();
}

TEST(XpsPageTest, PrintTicketsAtEveryLevel) {
  Stage s;
  IPartPrintTicket* ticket = s.NewPart<IPartPrintTicket>(u"/Metadata/PT.xml", "<PrintTicket/>");
  IFixedPage* page = s.NewPart<IFixedPage>(u"/p.fpage", "");
  IFixedDocument* doc = nullptr;
  IFixedDocumentSequence* seq = nullptr;
  // The containers come from the package reader; make them through it.
  TempDir dir;
  fs::path xps = dir.path / "a.xps";
  // Needs Ghostscript on the path; it writes a package with a single blank page.
  ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=xpswrite -o " + Quote(xps) +
                  " -c 'showpage' 2>/dev/null"),
            0);
  std::unique_ptr<winplat::pipeline::XpsPackageReader> reader;
  std::string error;
  ASSERT_EQ(winplat::pipeline::OpenXpsPackageReader(xps.string(), &reader, &error), S_OK) << error;
  // The reader delivers the containers from the outside in: the XPS document first, which is not
  // needed here, then the sequence, then the fixed document. QueryInterface takes its own
  // reference, so releasing `part` leaves `seq` and `doc` valid.
  for (int n = 0; n < 3; ++n) {
    IUnknown* part = nullptr;
    ASSERT_EQ(reader->NextPart(&part), S_OK);
    if (n == 1) part->QueryInterface(IID_PPV_ARGS(&seq));
    if (n == 2) part->QueryInterface(IID_PPV_ARGS(&doc));
    part->Release();
  }
  ASSERT_TRUE(seq && doc);
  // Generic because the three owners are different interfaces that offer the same two ticket
  // methods. Each owner must start without a ticket, so it can be checked only once.
  auto check = [&](auto* owner, const char* level) {
    SCOPED_TRACE(level);
    // A non-null start value makes the null check below meaningful: the failing call has to clear
    // the pointer itself.
    IPartPrintTicket* got = reinterpret_cast<IPartPrintTicket*>(1);
    EXPECT_EQ(owner->GetPrintTicket(&got), kNotFound);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(owner->SetPrintTicket(ticket), S_OK);
    ASSERT_EQ(owner->GetPrintTicket(&got), S_OK);
    // The ticket itself was not sent anywhere, yet reading it back through its owner shows the
    // bytes NewPart wrote.
    EXPECT_EQ(ContentOf(got), "<PrintTicket/>");
    got->Release();
  };
  check(seq, "sequence");
  check(doc, "document");
  check(page, "page");
  IFixedPage* next = s.SendAndReceive(page);
  IPartPrintTicket* carried = nullptr;
  EXPECT_EQ(next->GetPrintTicket(&carried), S_OK) << "the ticket goes downstream with the page";
  if (carried) carried->Release();
  next->Release();
  page->Release();
  doc->Release();
  seq->Release();
  ticket->Release();
}

TEST(XpsQueueTest, CloseSenderEndsTheReaderWithANullPart) {
  Stage s;
  IFixedPage* page = s.NewPart<IFixedPage>(u"/p.fpage", "x");
  ASSERT_EQ(s.in->Push(page), S_OK);
  // Closing stops new parts but keeps those already queued: the page pushed before is still
  // delivered, and only then does the reader get S_OK with a null part.
  s.in->Close();
  EXPECT_EQ(s.in->Push(page), E_UNEXPECTED);
  IUnknown* part = nullptr;
  ASSERT_EQ(s.provider->GetXpsPart(&part), S_OK);
  ASSERT_NE(part, nullptr);
  part->Release();
  ASSERT_EQ(s.provider->GetXpsPart(&part), S_OK);
  EXPECT_EQ(part, nullptr);
  ASSERT_EQ(s.provider->GetXpsPart(&part), S_OK);
  EXPECT_EQ(part, nullptr) << "the end stays the end";
  page->Release();
}

// The threads are not synchronised with the shutdown, so each call may already be waiting or may
// start afterwards. Both orders must return the reason given to Shutdown.
TEST(XpsQueueTest, ShutdownWakesBlockedReadersAndWriters) {
  const HRESULT reason = E_ABORT;
  auto empty = CreatePartQueue(1), full = CreatePartQueue(1);
  Stage s;
  IFixedPage* page = s.NewPart<IFixedPage>(u"/p.fpage", "x");
  ASSERT_EQ(full->Push(page), S_OK);
  HRESULT popped = S_OK, pushed = S_OK;
  std::thread reader([&] {
    IUnknown* part = nullptr;
    popped = empty->Pop(&part);
  });
  std::thread writer([&] { pushed = full->Push(page); });
  empty->Shutdown(reason);
  full->Shutdown(reason);
  // The results are written by the threads, so they may be read only after both joins.
  reader.join();
  writer.join();
  EXPECT_EQ(popped, reason);
  EXPECT_EQ(pushed, reason);
  HRESULT why = S_OK;
  EXPECT_TRUE(full->IsShutDown(&why));
  EXPECT_EQ(why, reason);
  IUnknown* part = nullptr;
  EXPECT_EQ(full->Pop(&part), reason) << "queued parts are not handed out after a shutdown";
  page->Release();
}

TEST(XpsQueueTest, SendToAnEndedReaderFailsInsteadOfBlocking) {
  Stage s;
  IFixedPage* page = s.NewPart<IFixedPage>(u"/p.fpage", "x");
  auto queue = CreatePartQueue(1);
  ASSERT_EQ(queue->Push(page), S_OK);
  HRESULT blocked = S_OK;
  // This push may be waiting when the reader ends or may come later; it must fail with the same
  // code either way.
  std::thread writer([&] { blocked = queue->Push(page); });  // the queue is full
  queue->EndReader();
  writer.join();
  EXPECT_EQ(blocked, HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE));
  EXPECT_EQ(queue->Push(page), HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE));
  // The same rule seen through the consumer: SendFixedPage passes on the queue's error.
  s.out->EndReader();
  EXPECT_EQ(s.consumer->SendFixedPage(page), HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE));
  page->Release();
}

TEST(XpsQueueTest, ConsumerSeesWhatItsProducerWrote) {
  // Many pages across threads through a queue of one: every page arrives,
  // in order, with what was written into it before it was sent.
  Stage s;
  auto queue = CreatePartQueue(1);
  IInterFilterCommunicator* comm = nullptr;
  // The same queue serves as input and output, so what the consumer sends comes straight back
  // through the provider.
  ASSERT_EQ(CreateInterFilterCommunicator(queue, queue, &comm), S_OK);
  IXpsDocumentConsumer* consumer = nullptr;
  IXpsDocumentProvider* provider = nullptr;
  comm->RequestWriter(reinterpret_cast<void**>(&consumer));
  comm->RequestReader(reinterpret_cast<void**>(&provider));
  const int kPages = 200;
  std::thread producer([&] {
    for (int n = 0; n < kPages; ++n) {
      IFixedPage* page = nullptr;
      IPrintWriteStream* ws = nullptr;
      consumer->GetNewEmptyPart(u"/p.fpage", IID_IFixedPage, reinterpret_cast<void**>(&page), &ws);
      std::string text = "page " + std::to_string(n);
      ws->WriteBytes(text.data(), ULONG(text.size()), nullptr);
      ws->Close();
      ws->Release();
      consumer->SendFixedPage(page);
      // The producer drops its reference right after sending, so the page in transit must be kept
      // alive by the queue.
      page->Release();
    }
    // This is what ends the reading loop below; without it GetXpsPart would wait for another page
    // after the last one.
    consumer->CloseSender();
  });
  std::vector<std::string> got;
  for (;;) {
    IUnknown* part = nullptr;
    ASSERT_EQ(provider->GetXpsPart(&part), S_OK);
    if (!part) break;
    IFixedPage* page = nullptr;
    part->QueryInterface(IID_PPV_ARGS(&page));
    got.push_back(ContentOf(page));
    page->Release();
    part->Release();
  }
  producer.join();
  ASSERT_EQ(got.size(), size_t(kPages));
  for (int n = 0; n < kPages; ++n) EXPECT_EQ(got[n], "page " + std::to_string(n));
  provider->Release();
  consumer->Release();
  comm->Release();
}

TEST(XpsQueueTest, OnlyOneXpsDocumentPerJob) {
  Stage s;
  TempDir dir;
  fs::path xps = dir.path / "a.xps";
  ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=xpswrite -o " + Quote(xps) + " -c 'showpage' 2>/dev/null"), 0);
  std::unique_ptr<winplat::pipeline::XpsPackageReader> reader;
  std::string error;
  ASSERT_EQ(winplat::pipeline::OpenXpsPackageReader(xps.string(), &reader, &error), S_OK) << error;
  IUnknown* part = nullptr;
  ASSERT_EQ(reader->NextPart(&part), S_OK);
  IXpsDocument* doc = nullptr;
  // The first part a package yields is the XPS document, so one call to NextPart is enough.
  ASSERT_EQ(part->QueryInterface(IID_PPV_ARGS(&doc)), S_OK);
  EXPECT_EQ(s.consumer->SendXpsDocument(doc), S_OK);
  EXPECT_EQ(s.consumer->SendXpsDocument(doc), E_UNEXPECTED);
  doc->Release();
  part->Release();
}

struct Record {
  int value;
};

TEST(XpsPropertyBagTest, ValuesAreCopiesAndByRefValuesStayUntouched) {
  IPrintPipelinePropertyBag* bag = nullptr;
  ASSERT_EQ(CreatePropertyBag(&bag), S_OK);
  Record record{1234};
  VARIANT v;
  VariantInit(&v);
  // A by-reference value carries only an address. The bag keeps that address and not the record,
  // so the record has to outlive every use of the property.
  v.vt = VT_BYREF | VT_UI1;
  v.byref = &record;
  ASSERT_EQ(bag->AddProperty(u"VELNORA-JobProperty-7", &v), S_OK);
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"Printer");
  ASSERT_EQ(bag->AddProperty(u"PrinterName", &name), S_OK);
  VariantClear(&name);  // the bag holds its own copy

  VARIANT got;
  ASSERT_EQ(bag->GetProperty(u"VELNORA-JobProperty-7", &got), S_OK);
  EXPECT_EQ(got.vt, VT_BYREF | VT_UI1);
  EXPECT_EQ(got.byref, &record);
  // Clearing a by-reference VARIANT does not free what it points at, so `record` stays usable.
  VariantClear(&got);
  ASSERT_EQ(bag->GetProperty(u"PrinterName", &got), S_OK);
  ASSERT_EQ(got.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(got.bstrVal), u"Printer");
  VariantClear(&got);

  // A type other than VT_EMPTY is set first, so the check below shows that the failed lookup
  // itself reset the result.
  got.vt = VT_I4;
  EXPECT_EQ(bag->GetProperty(u"Missing", &got), kNotFound);
  EXPECT_EQ(got.vt, VT_EMPTY);
  EXPECT_EQ(bag->DeleteProperty(u"VELNORA-JobProperty-7"), TRUE);
  EXPECT_EQ(bag->DeleteProperty(u"VELNORA-JobProperty-7"), FALSE);
  EXPECT_EQ(bag->GetProperty(u"VELNORA-JobProperty-7", &got), kNotFound);
  EXPECT_EQ(record.value, 1234) << "the record the value pointed at is neither read nor freed";
  bag->Release();
  EXPECT_EQ(record.value, 1234);
}

TEST(XpsPropertyBagTest, ConcurrentFiltersShareOneBag) {
  IPrintPipelinePropertyBag* bag = nullptr;
  ASSERT_EQ(CreatePropertyBag(&bag), S_OK);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop changes it while the threads run. Each thread
    // works on its own key, k0 to k3, so what they contend for is the bag itself and not a single
    // entry.
    threads.emplace_back([bag, t] {
      for (int i = 0; i < 200; ++i) {
        std::u16string key = u"k" + std::u16string(1, char16_t(u'0' + t));
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(u"some text");
        bag->AddProperty(key.c_str(), &v);
        VariantClear(&v);
        VARIANT got;
        if (SUCCEEDED(bag->GetProperty(key.c_str(), &got))) VariantClear(&got);
        // Deletes happen at i = 0, 3, ... 198. The last round, i = 199, leaves a remainder of 1
        // and only adds, so each key exists at the end. Rounds such as 1 and 2 also add a key that
        // is still present. Changing the count to 199 would end on a delete and break the final
        // check.
        if (i % 3 == 0) bag->DeleteProperty(key.c_str());
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < 4; ++t) {
    std::u16string key = u"k" + std::u16string(1, char16_t(u'0' + t));
    VARIANT got;
    ASSERT_EQ(bag->GetProperty(key.c_str(), &got), S_OK) << "the last action of each thread was an add";
    EXPECT_EQ(std::u16string(got.bstrVal), u"some text");
    VariantClear(&got);
  }
  bag->Release();
}

}  // namespace

// The filter base: binding to the pipeline, the part loop and its dispatch,
// failure reporting, printer data and rotation codes, property-bag keys, and
// the module entry points of a filter built on it.
#include "../platform/spooler_fixture.h"
#include "filter_fakes.h"
#include "job_bag.h"

#include <gtest/gtest.h>
#include <win/module.h>
#include <win/regtypes.h>
#include <win/strsafe.h>
#include <winplat/testctl.h>
#include <xps_filter_base.h>

#include <cstring>

namespace {

using filter_test::FakeCommunicator;
using filter_test::FakeConsumer;
using filter_test::FakeControl;
using filter_test::FakePart;
using filter_test::FakeProvider;
using filter_test::Kind;

const char* const kTicket =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">"
    "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature></psf:PrintTicket>";

enum class PageMode { Default, GiveBack, SendThenGiveBack };

class TestFilter : public XpsFilterBase {
 public:
  PageMode pageMode = PageMode::Default;
  HRESULT ProcessFixedPage(IFixedPage* page) override {
    if (pageMode == PageMode::Default) return XpsFilterBase::ProcessFixedPage(page);
    auto held = ComPtr<IFixedPage>::Adopt(page);
    if (pageMode == PageMode::SendThenGiveBack) consumer->SendFixedPage(page);
    return E_NOINTERFACE;
  }
  HANDLE Printer() const { return printerHandle; }
  using XpsFilterBase::ReadRotationInfo;
  void StopNow() { ShutdownOperation(); }
};

class FilterBaseTest : public spooler_test::SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    printer_ = Open(PRINTER_ALL_ACCESS);
    jobbag::JobBagSettings settings;
    settings.ticket = kTicket;
    settings.printer = spooler_test::kPrinter;
    settings.printerHandle = printer_;
    bag_ = jobbag::NewJobBag(settings);
    ASSERT_TRUE(bag_);
    consumer_ = ComPtr<FakeConsumer>::Adopt(new FakeConsumer);
    control_ = ComPtr<FakeControl>::Adopt(new FakeControl);
    filter_ = ComPtr<TestFilter>::Adopt(new TestFilter);
  }
  void TearDown() override {
    filter_.Reset();
    consumer_.Reset();
    control_.Reset();
    bag_.Reset();
    winplat::test::ResetFaults();
    SpoolerTest::TearDown();
  }

  // Binds the filter to a reader of these parts, which is lent: the
  // filter holds it.
  FakeProvider* Bind(std::vector<FakePart*> parts) {
    auto provider = ComPtr<FakeProvider>::Adopt(new FakeProvider(std::move(parts)));
    auto communicator = ComPtr<FakeCommunicator>::Adopt(new FakeCommunicator(provider.Get(), consumer_.Get()));
    EXPECT_EQ(S_OK, filter_->InitializeFilter(communicator.Get(), bag_.Get(), control_.Get()));
    return provider.Get();
  }

  static std::vector<FakePart*> Job() {
    return {new FakePart(Kind::XpsDocument, "xps"), new FakePart(Kind::Discard, "discard"),
            new FakePart(Kind::Sequence, "seq"),    new FakePart(Kind::Document, "doc1"),
            new FakePart(Kind::Page, "p1"),         new FakePart(Kind::Other, "font"),
            new FakePart(Kind::Page, "p2")};
  }

  ComPtr<IPrintPipelinePropertyBag> bag_;
  HANDLE printer_ = nullptr;
  ComPtr<FakeConsumer> consumer_;
  ComPtr<FakeControl> control_;
  ComPtr<TestFilter> filter_;
};

TEST_F(FilterBaseTest, EveryPartIsSentOnByItsKind) {
  Bind(Job());
  EXPECT_EQ(printer_, filter_->Printer());
  EXPECT_EQ(S_OK, filter_->StartOperation());
  std::vector<std::string> sent = {"SendXpsDocument xps",
                                   "SendXpsUnknown discard",
                                   "SendFixedDocumentSequence seq",
                                   "SendFixedDocument doc1",
                                   "SendFixedPage p1",
                                   "SendXpsUnknown font",
                                   "SendFixedPage p2",
                                   "CloseSender"};
  EXPECT_EQ(sent, consumer_->log);
  EXPECT_EQ(std::vector<std::string>{"FilterFinished"}, control_->log);
}

TEST_F(FilterBaseTest, APageItsHandlerGivesBackIsSentOnceAsUnknown) {
  struct Row {
    const char* name;
    PageMode mode;
    std::vector<std::string> sent;
  } rows[] = {
      {"given back unsent", PageMode::GiveBack, {"SendXpsUnknown p1", "CloseSender"}},
      {"given back after the handler sent it", PageMode::SendThenGiveBack, {"SendFixedPage p1", "CloseSender"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    consumer_->log.clear();
    control_->log.clear();
    auto filter = ComPtr<TestFilter>::Adopt(new TestFilter);
    filter->pageMode = row.mode;
    auto provider = ComPtr<FakeProvider>::Adopt(new FakeProvider({new FakePart(Kind::Page, "p1")}));
    auto communicator = ComPtr<FakeCommunicator>::Adopt(new FakeCommunicator(provider.Get(), consumer_.Get()));
    ASSERT_EQ(S_OK, filter->InitializeFilter(communicator.Get(), bag_.Get(), control_.Get()));
    EXPECT_EQ(S_OK, filter->StartOperation());
    EXPECT_EQ(row.sent, consumer_->log);
  }
}

TEST_F(FilterBaseTest, AFailureEndsTheLoopAndIsReportedBeforeFinishing) {
  const HRESULT kBroken = HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
  struct Row {
    const char* name;
    std::function<void(FakeProvider*, std::vector<FakePart*>&)> arrange;
    HRESULT result;
    std::vector<std::string> sent;
  } rows[] = {
      {"GetXpsPart fails at the second part",
       [&](FakeProvider* p, std::vector<FakePart*>&) {
         p->failAt = 1;
         p->failure = kBroken;
       },
       kBroken,
       {"SendXpsDocument xps", "CloseSender"}},
      {"the send of a page fails",
       [&](FakeProvider*, std::vector<FakePart*>&) { consumer_->failures["p1"] = E_ACCESSDENIED; },
       E_ACCESSDENIED,
       {"SendXpsDocument xps", "SendXpsUnknown discard", "SendFixedDocumentSequence seq", "SendFixedDocument doc1",
        "SendFixedPage p1", "CloseSender"}},
      {"a part's interface question fails",
       [&](FakeProvider*, std::vector<FakePart*>& parts) { parts[2]->qiFailure = E_OUTOFMEMORY; },
       E_OUTOFMEMORY,
       {"SendXpsDocument xps", "SendXpsUnknown discard", "CloseSender"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    consumer_->log.clear();
    consumer_->failures.clear();
    control_->log.clear();
    auto filter = ComPtr<TestFilter>::Adopt(new TestFilter);
    std::vector<FakePart*> parts = Job();
    for (FakePart* p : parts) p->AddRef();
    auto provider = ComPtr<FakeProvider>::Adopt(new FakeProvider(parts));
    row.arrange(provider.Get(), parts);
    auto communicator = ComPtr<FakeCommunicator>::Adopt(new FakeCommunicator(provider.Get(), consumer_.Get()));
    ASSERT_EQ(S_OK, filter->InitializeFilter(communicator.Get(), bag_.Get(), control_.Get()));
    EXPECT_EQ(row.result, filter->StartOperation());
    EXPECT_EQ(row.sent, consumer_->log);
    char shutdown[40];
    std::snprintf(shutdown, sizeof shutdown, "RequestShutdown 0x%08X", static_cast<unsigned>(row.result));
    EXPECT_EQ((std::vector<std::string>{shutdown, "FilterFinished"}), control_->log);
    for (FakePart* p : parts) {
      EXPECT_EQ(2u, p->refs()) << p->name() << ": a reference was lost or kept";
      p->Release();
    }
  }
}

TEST_F(FilterBaseTest, AStopBeforeTheFirstPartReadsNothing) {
  FakeProvider* provider = Bind(Job());
  filter_->StopNow();
  EXPECT_EQ(S_OK, filter_->StartOperation());
  EXPECT_EQ(0, provider->calls);
  EXPECT_EQ(std::vector<std::string>{"CloseSender"}, consumer_->log);
  EXPECT_EQ(std::vector<std::string>{"FilterFinished"}, control_->log);
}

TEST_F(FilterBaseTest, SetUpFailuresStillCloseAndFinish) {
  struct Row {
    const char* name;
    std::function<void()> arrange;
    HRESULT result;
  } rows[] = {
      {"no apartment", [] { winplat::test::FailCallHr("CoInitializeEx", 1, E_OUTOFMEMORY); }, E_OUTOFMEMORY},
      {"no default ticket", [&] { bag_->DeleteProperty(u"PerUserPrintTicket"); }, HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    consumer_->log.clear();
    control_->log.clear();
    auto filter = ComPtr<TestFilter>::Adopt(new TestFilter);
    auto provider = ComPtr<FakeProvider>::Adopt(new FakeProvider(Job()));
    auto communicator = ComPtr<FakeCommunicator>::Adopt(new FakeCommunicator(provider.Get(), consumer_.Get()));
    ASSERT_EQ(S_OK, filter->InitializeFilter(communicator.Get(), bag_.Get(), control_.Get()));
    row.arrange();
    EXPECT_EQ(row.result, filter->StartOperation());
    EXPECT_EQ(0, provider->calls);
    EXPECT_EQ(std::vector<std::string>{"CloseSender"}, consumer_->log);
    char shutdown[40];
    std::snprintf(shutdown, sizeof shutdown, "RequestShutdown 0x%08X", static_cast<unsigned>(row.result));
    EXPECT_EQ((std::vector<std::string>{shutdown, "FilterFinished"}), control_->log);
  }
}

TEST_F(FilterBaseTest, InitializeFilterStopsAtTheFirstFailure) {
  auto provider = ComPtr<FakeProvider>::Adopt(new FakeProvider({}));
  auto communicator = ComPtr<FakeCommunicator>::Adopt(new FakeCommunicator(provider.Get(), consumer_.Get()));
  communicator->readerFailure = E_ACCESSDENIED;
  EXPECT_EQ(E_ACCESSDENIED, filter_->InitializeFilter(communicator.Get(), bag_.Get(), control_.Get()));
  EXPECT_EQ(0, communicator->writerRequests);
  EXPECT_EQ(nullptr, filter_->Printer());
  communicator->readerFailure = S_OK;
  communicator->writerFailure = E_UNEXPECTED;
  EXPECT_EQ(E_UNEXPECTED, filter_->InitializeFilter(communicator.Get(), bag_.Get(), control_.Get()));
  EXPECT_EQ(nullptr, filter_->Printer());
  EXPECT_EQ(E_POINTER, filter_->InitializeFilter(nullptr, bag_.Get(), control_.Get()));
}

std::vector<BYTE> Records(std::initializer_list<std::pair<int, int>> rows) {
  std::vector<BYTE> bytes(rows.size() * sizeof(PaperFeedInfoRecord));
  size_t i = 0;
  for (auto [paper, value] : rows) {
    PaperFeedInfoRecord r{};
    r.value = value;
    r.paperCode = paper;
    std::memcpy(bytes.data() + i++ * sizeof r, &r, sizeof r);
  }
  // A torn record at the end is not counted.
  bytes.resize(bytes.size() + 30, 0xEE);
  return bytes;
}

TEST_F(FilterBaseTest, RotationCodesFromThePrinterData) {
  Bind({});
  // Without printer data every code is 0, and the missing value is reported.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), filter_->ReadRotationInfo());
  EXPECT_EQ(0, filter_->GetPageRotation(9, 4, true));

  std::vector<BYTE> rotation = Records({{9, 0}, {11, 1}, {8, 2}, {260, 3}, {9, 2}});
  std::vector<BYTE> feed = Records({{9, 3}, {11, 1}, {8, 2}, {260, 3}});
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            SetPrinterDataW(printer_, const_cast<LPWSTR>(u"RotationInfo"), REG_BINARY, rotation.data(),
                            static_cast<DWORD>(rotation.size())));
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            SetPrinterDataW(printer_, const_cast<LPWSTR>(u"SelectableFeedDirectInfo"), REG_BINARY, feed.data(),
                            static_cast<DWORD>(feed.size())));
  ASSERT_EQ(S_OK, filter_->ReadRotationInfo());
  ASSERT_EQ(S_OK, filter_->ReadSelectableFeedDirectInfo());
  struct Row {
    int paper, bin;
    bool longEdge;
    int expected;
  } rows[] = {
      {9, 4, true, 3},           // mask 3, manual feed: 0 becomes 3
      {9, 4, false, 0},          // short edge leaves 0
      {9, 15, true, 3},          // mask 3 holds for every bin
      {11, 4, false, 2},         // mask 1, manual feed: 1 becomes 2
      {11, 7, false, 1},         // mask 1 is not selectable from another bin
      {11, 257, true, 1},        // front tray, long edge: 1 stays
      {8, 7, true, 1},           // mask 2 from an ordinary bin: 2 becomes 1
      {8, 257, true, 2},         // mask 2 is not selectable from the front tray
      {260, 0x10004, false, 0},  // the bin is compared as 16 bits: 4, so 3 becomes 0
      {5, 4, true, 0},           // a paper without records
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.paper) + " from bin " + std::to_string(row.bin));
    EXPECT_EQ(row.expected, filter_->GetPageRotation(row.paper, row.bin, row.longEdge));
  }
  filter_->FreePrinterData();
  filter_->FreePrinterData();
  EXPECT_EQ(0, filter_->GetPageRotation(11, 4, false));
}

TEST_F(FilterBaseTest, PropertyKeysCarryTheJobId) {
  Bind({});
  WCHAR key[64];
  EXPECT_EQ(S_OK, filter_->MakePropertyKey(key, 64, u"VELNORA-JobProperty-"));
  EXPECT_EQ(std::u16string(u"VELNORA-JobProperty-0"), key) << "no job id counts as 0";
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = 1234;
  ASSERT_EQ(S_OK, bag_->AddProperty(u"PrintJobId", &v));
  EXPECT_EQ(S_OK, filter_->MakePropertyKey(key, 64, u"VELNORA-JobProperty-"));
  EXPECT_EQ(std::u16string(u"VELNORA-JobProperty-1234"), key);
  EXPECT_EQ(S_OK, filter_->MakePropertyKey(key, 64, u"VELNORA-PageProperty-"));
  EXPECT_EQ(std::u16string(u"VELNORA-PageProperty-1234"), key);
  for (WCHAR c : std::u16string_view(key + 25, 64 - 25)) EXPECT_EQ(0, c);
  // A short buffer is cut, terminated, and nothing beyond it is touched.
  WCHAR small[16];
  std::fill(std::begin(small), std::end(small), u'#');
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, filter_->MakePropertyKey(small, 10, u"VELNORA-JobProperty-"));
  EXPECT_EQ(std::u16string(u"VELNORA-J"), small);
  for (int i = 10; i < 16; ++i) EXPECT_EQ(u'#', small[i]);
}

TEST(FilterModule, EntryPointsServeOneClassAndStayLoaded) {
  HMODULE module = LoadLibraryW(u"PassThroughFilter");
  ASSERT_NE(nullptr, module) << GetLastError();
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  using CanUnload = HRESULT (*)();
  auto get = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
  auto canUnload = reinterpret_cast<CanUnload>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_TRUE(get && canUnload);
  constexpr CLSID kOwn = MakeGuid("{5B0C2A71-3E8D-4F61-9A2C-7D41E0B6C913}");
  constexpr CLSID kPreprocess = MakeGuid("{998009F4-2426-4337-B721-193E6E30A990}");
  EXPECT_EQ(S_OK, canUnload());
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get(kPreprocess, IID_IPrintPipelineFilter, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(E_POINTER, get(kOwn, IID_IPrintPipelineFilter, nullptr));
  EXPECT_EQ(E_NOINTERFACE, get(kOwn, IID_IClassFactory, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(S_OK, canUnload());
  ASSERT_EQ(S_OK, get(kOwn, IID_IPrintPipelineFilter, &object));
  auto* filter = static_cast<IPrintPipelineFilter*>(object);
  EXPECT_EQ(2u, filter->AddRef());
  filter->Release();
  EXPECT_EQ(0u, filter->Release()) << "the caller must hold the only reference";
  EXPECT_EQ(S_FALSE, canUnload());
}

}  // namespace

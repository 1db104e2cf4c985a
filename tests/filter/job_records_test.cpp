// The job and page records: unit conversions, the page list and its
// nodes across modules, and publication in the pipeline property bag.
#include "job_bag.h"
#include "machine_fixture.h"

#include <gtest/gtest.h>
#include <job_records.h>
#include <winplat/pipeline_host.h>
#include <winplat/testctl.h>
#include <xps_filter_base.h>

#include <dlfcn.h>

#include <vector>

namespace {

TEST(JobRecordsTest, UnitConversions) {
  struct Row {
    INT32 microns, dots600;
  } lengths[] = {{210000, 4960}, {297000, 7014}, {420000, 9920}, {215900, 5100}, {84, 0}, {85, 2}, {0, 0}, {-500, 0}};
  for (const Row& row : lengths) {
    SCOPED_TRACE(row.microns);
    EXPECT_EQ(row.dots600, MicronsTo600Dpi(row.microns));
  }
  struct DotsRow {
    INT32 dots, tenths;
  } dots[] = {{3508, 2970}, {4961, 4200}, {2480, 2100}, {0, 0}, {1, 1}};
  for (const DotsRow& row : dots) {
    SCOPED_TRACE(row.dots);
    EXPECT_EQ(row.tenths, Dots300ToTenthMm(row.dots));
  }
  EXPECT_EQ(125, MicronsToTenthMm(12599));
  EXPECT_EQ(12500, TenthMmToMicrons(125));
}

std::vector<INT32> Numbers(PagePropertyList& list) {
  std::vector<INT32> out;
  list.Walk([&](size_t, PageProperty& r) {
    out.push_back(r.pageNumber);
    return true;
  });
  return out;
}

PageProperty Numbered(INT32 n) {
  PageProperty p{};
  p.pageNumber = n;
  return p;
}

TEST(JobRecordsTest, ListAppendInsertOverwriteCopy) {
  PagePropertyList list;
  ASSERT_TRUE(list.IsValid());
  EXPECT_EQ(0u, list.GetCount());
  EXPECT_EQ(std::vector<INT32>{}, Numbers(list));
  for (INT32 n : {1, 2, 3}) ASSERT_EQ(S_OK, list.Append(Numbered(n)));
  ASSERT_EQ(S_OK, list.InsertAt(0, Numbered(10)));
  ASSERT_EQ(S_OK, list.InsertAt(2, Numbered(20)));
  ASSERT_EQ(S_OK, list.InsertAt(5, Numbered(30)));  // at the count: appends
  EXPECT_EQ(E_INVALIDARG, list.InsertAt(7, Numbered(99)));
  EXPECT_EQ((std::vector<INT32>{10, 1, 20, 2, 3, 30}), Numbers(list));
  EXPECT_EQ(6u, list.GetCount());

  ASSERT_EQ(S_OK, list.SetAt(3, Numbered(40)));
  EXPECT_EQ(E_INVALIDARG, list.SetAt(6, Numbered(99)));
  PageProperty got{};
  ASSERT_EQ(S_OK, list.GetAt(3, &got));
  EXPECT_EQ(40, got.pageNumber);
  EXPECT_EQ(E_INVALIDARG, list.GetAt(6, &got));
  EXPECT_EQ(E_POINTER, list.GetAt(0, nullptr));

  PageProperty copies[4]{};
  EXPECT_EQ(4u, list.CopyOut(1, copies, 4));
  EXPECT_EQ((std::vector<INT32>{1, 20, 40, 3}), (std::vector<INT32>{copies[0].pageNumber, copies[1].pageNumber,
                                                                    copies[2].pageNumber, copies[3].pageNumber}));
  EXPECT_EQ(2u, list.CopyOut(4, copies, 4)) << "copies stop at the end";
  EXPECT_EQ(0u, list.CopyOut(6, copies, 4));

  size_t visited = 0;
  list.Walk([&](size_t index, PageProperty& r) {
    r.settingsChanged = static_cast<INT32>(index);
    return ++visited < 2;
  });
  EXPECT_EQ(2u, visited) << "a visitor that answers false ends the walk";
  ASSERT_EQ(S_OK, list.GetAt(1, &got));
  EXPECT_EQ(1, got.settingsChanged) << "the visitor changes the record in place";

  // The cursor a later filter keeps from page to page.
  std::vector<INT32> seen;
  for (PagePropertyNode* node = list.First(); node; node = list.Next(node)) {
    ASSERT_EQ(S_OK, list.Read(node, &got));
    seen.push_back(got.pageNumber);
    if (got.pageNumber == 20) {
      ASSERT_EQ(S_OK, list.InsertBefore(node, Numbered(21)));
      got.pageNumber = 22;
      ASSERT_EQ(S_OK, list.Write(node, got));
    }
  }
  EXPECT_EQ((std::vector<INT32>{10, 1, 20, 40, 3, 30}), seen);
  EXPECT_EQ((std::vector<INT32>{10, 1, 21, 22, 40, 3, 30}), Numbers(list));
  EXPECT_EQ(E_POINTER, list.Read(nullptr, &got));
  EXPECT_EQ(nullptr, list.Next(nullptr));

  list.Clear();
  EXPECT_EQ(0u, list.GetCount());
  EXPECT_EQ(nullptr, list.First());
  EXPECT_EQ(std::vector<INT32>{}, Numbers(list));
  ASSERT_EQ(S_OK, list.Append(Numbered(5)));
  EXPECT_EQ(std::vector<INT32>{5}, Numbers(list));
}

TEST(JobRecordsTest, AListWithoutMemoryRefusesChanges) {
  winplat::test::FailAllocation(1);
  PagePropertyList headless;
  winplat::test::ResetFaults();
  EXPECT_FALSE(headless.IsValid());
  EXPECT_EQ(E_OUTOFMEMORY, headless.Append(Numbered(1)));
  EXPECT_EQ(E_OUTOFMEMORY, headless.InsertAt(0, Numbered(1)));
  EXPECT_EQ(0u, headless.GetCount());

  PagePropertyList list;
  winplat::test::FailAllocation(1);
  EXPECT_EQ(E_OUTOFMEMORY, list.Append(Numbered(1)));
  winplat::test::ResetFaults();
  EXPECT_EQ(0u, list.GetCount()) << "a node that could not be had is not counted";
}

// Another module with its own copy of the list code, loaded as the filter
// pipeline loads the filters.
class OtherModule {
 public:
  OtherModule() {
    handle_ = dlopen((brnt::testing::BinDir() / "TstPageList.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_TRUE(handle_) << dlerror();
  }
  ~OtherModule() {
    if (handle_) dlclose(handle_);
  }
  template <class F>
  F* Get(const char* name) {
    F* f = handle_ ? reinterpret_cast<F*>(dlsym(handle_, name)) : nullptr;
    EXPECT_TRUE(f) << name;
    return f;
  }

 private:
  void* handle_ = nullptr;
};

TEST(JobRecordsTest, NodesCrossModulesBothWays) {
  OtherModule other;
  auto insertFront = other.Get<HRESULT(PagePropertyList*, INT32, INT32)>("PageListInsertFront");
  auto clear = other.Get<void(PagePropertyList*)>("PageListClear");
  auto create = other.Get<PagePropertyList*()>("PageListCreate");
  auto destroy = other.Get<void(PagePropertyList*)>("PageListDestroy");
  ASSERT_TRUE(insertFront && clear && create && destroy);
  {
    SCOPED_TRACE("nodes of the other module freed here");
    auto* list = new PagePropertyList;
    ASSERT_EQ(S_OK, list->Append(Numbered(3)));
    ASSERT_EQ(S_OK, insertFront(list, 1, 2));
    EXPECT_EQ((std::vector<INT32>{1, 2, 3}), Numbers(*list));
    delete list;
  }
  {
    SCOPED_TRACE("nodes made here freed by the other module");
    PagePropertyList* list = create();
    ASSERT_TRUE(list);
    for (INT32 n : {1, 2, 3}) ASSERT_EQ(S_OK, list->Append(Numbered(n)));
    clear(list);
    EXPECT_EQ(0u, list->GetCount());
    for (INT32 n : {4, 5}) ASSERT_EQ(S_OK, list->Append(Numbered(n)));
    destroy(list);
  }
}

class BagFilter : public XpsFilterBase {
 public:
  explicit BagFilter(IPrintPipelinePropertyBag* bag) { propertyBag = ComPtr<IPrintPipelinePropertyBag>(bag); }
};

// A bag that refuses additions of names that start with a prefix.
class RefusingBag : public IPrintPipelinePropertyBag {
 public:
  RefusingBag(IPrintPipelinePropertyBag* inner, std::u16string refused) : inner_(inner), refused_(refused) {}
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP AddProperty(LPCWSTR name, const VARIANT* v) override {
    if (std::u16string(name).rfind(refused_, 0) == 0) return E_ACCESSDENIED;
    return inner_->AddProperty(name, v);
  }
  STDMETHODIMP GetProperty(LPCWSTR name, VARIANT* v) override { return inner_->GetProperty(name, v); }
  STDMETHODIMP_(BOOL) DeleteProperty(LPCWSTR name) override { return inner_->DeleteProperty(name); }

 private:
  IPrintPipelinePropertyBag* inner_;
  std::u16string refused_;
};

class PublicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    jobbag::JobBagSettings settings;
    settings.jobId = 1234;
    bag_ = jobbag::NewJobBag(settings);
    ASSERT_TRUE(bag_);
    filter_ = ComPtr<BagFilter>::Adopt(new BagFilter(bag_.Get()));
  }
  void* Stored(LPCWSTR key) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(bag_->GetProperty(key, &v))) return nullptr;
    EXPECT_EQ(VT_BYREF | VT_UI1, v.vt);
    void* p = v.byref;
    VariantClear(&v);
    return p;
  }
  ComPtr<IPrintPipelinePropertyBag> bag_;
  ComPtr<BagFilter> filter_;
  JobProperty job_{};
  PagePropertyList pages_;
};

TEST_F(PublicationTest, RecordsArePublishedFoundAndRemoved) {
  ASSERT_EQ(S_OK, PublishJobRecords(*filter_, bag_.Get(), &job_, &pages_));
  EXPECT_EQ(&job_, Stored(u"VELNORA-JobProperty-1234"));
  EXPECT_EQ(&pages_, Stored(u"VELNORA-PageProperty-1234"));

  JobProperty* job = nullptr;
  PagePropertyList* pages = nullptr;
  ASSERT_EQ(S_OK, FindJobRecords(*filter_, bag_.Get(), &job, &pages));
  EXPECT_EQ(&job_, job);
  EXPECT_EQ(&pages_, pages);

  RemoveJobRecords(*filter_, bag_.Get());
  EXPECT_EQ(nullptr, Stored(u"VELNORA-JobProperty-1234"));
  EXPECT_EQ(nullptr, Stored(u"VELNORA-PageProperty-1234"));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), FindJobRecords(*filter_, bag_.Get(), &job, &pages));
  EXPECT_EQ(nullptr, job);
  EXPECT_EQ(nullptr, pages);
}

TEST_F(PublicationTest, AValueOfAnotherTypeIsNoRecord) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = 7;
  ASSERT_EQ(S_OK, bag_->AddProperty(u"VELNORA-JobProperty-1234", &v));
  JobProperty* job = &job_;
  PagePropertyList* pages = &pages_;
  EXPECT_EQ(E_UNEXPECTED, FindJobRecords(*filter_, bag_.Get(), &job, &pages));
  EXPECT_EQ(nullptr, job);
  EXPECT_EQ(nullptr, pages);
}

TEST_F(PublicationTest, ARefusedJobRecordLeavesThePagesUnpublished) {
  struct Row {
    const char* name;
    std::u16string refused;
    HRESULT expected;
    bool job, pages;
  } rows[] = {
      {"job key refused", u"VELNORA-JobProperty-", E_ACCESSDENIED, false, false},
      {"page key refused: its result is not used", u"VELNORA-PageProperty-", S_OK, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RemoveJobRecords(*filter_, bag_.Get());
    RefusingBag refusing(bag_.Get(), row.refused);
    EXPECT_EQ(row.expected, PublishJobRecords(*filter_, &refusing, &job_, &pages_));
    EXPECT_EQ(row.job, Stored(u"VELNORA-JobProperty-1234") != nullptr);
    EXPECT_EQ(row.pages, Stored(u"VELNORA-PageProperty-1234") != nullptr);
  }
}

}  // namespace

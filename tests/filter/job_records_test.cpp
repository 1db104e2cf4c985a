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

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The 600 dpi lengths come out even because they match whole 300 dpi dots doubled: 297000 microns
// is 3507.87 dots at 300 dpi, cut to 3507 and doubled to 7014, where a direct conversion would
// give 7015. The pair 84 and 85 sits on either side of the first whole dot (0.99 and 1.004), and a
// negative length gives 0 rather than a negative count.
TEST(JobRecordsTest, UnitConversions) {
  struct Row {
    INT32 microns, dots600;
  } lengths[] = {{210000, 4960}, {297000, 7014}, {420000, 9920}, {215900, 5100}, {84, 0}, {85, 2}, {0, 0}, {-500, 0}};
  for (const Row& row : lengths) {
    SCOPED_TRACE(row.microns);
    EXPECT_EQ(row.dots600, MicronsTo600Dpi(row.microns));
  }
  // This direction rounds to nearest instead of cutting: 2480 dots are 2099.7 tenths of a
  // millimetre and must give 2100, and a single dot (0.85) gives 1.
  struct DotsRow {
    INT32 dots, tenths;
  } dots[] = {{3508, 2970}, {4961, 4200}, {2480, 2100}, {0, 0}, {1, 1}};
  for (const DotsRow& row : dots) {
    SCOPED_TRACE(row.dots);
    EXPECT_EQ(row.tenths, Dots300ToTenthMm(row.dots));
  }
  // 12599 microns are 125.99 tenths, so 125 shows that the fraction is dropped.
  EXPECT_EQ(125, MicronsToTenthMm(12599));
  EXPECT_EQ(12500, TenthMmToMicrons(125));
}

// Reads the list through Walk alone, so it can be compared with what the index and cursor calls
// report. The visitor returns true each time because false would cut the walk short and hide
// trailing records.
std::vector<INT32> Numbers(PagePropertyList& list) {
  std::vector<INT32> out;
  list.Walk([&](size_t, PageProperty& r) {
    out.push_back(r.pageNumber);
    return true;
  });
  return out;
}

// The other fields are zeroed, which leaves the page number as the only mark by which the tests
// tell records apart.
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
  // Each index refers to the list as the previous insert left it: 1 2 3 becomes 10 1 2 3, then 10
  // 1 20 2 3, and index 5 then equals the count.
  ASSERT_EQ(S_OK, list.InsertAt(0, Numbered(10)));
  ASSERT_EQ(S_OK, list.InsertAt(2, Numbered(20)));
  ASSERT_EQ(S_OK, list.InsertAt(5, Numbered(30)));  // at the count: appends
  // The count is 6 here, so 6 would still append and 7 is the first index refused.
  EXPECT_EQ(E_INVALIDARG, list.InsertAt(7, Numbered(99)));
  EXPECT_EQ((std::vector<INT32>{10, 1, 20, 2, 3, 30}), Numbers(list));
  EXPECT_EQ(6u, list.GetCount());

  ASSERT_EQ(S_OK, list.SetAt(3, Numbered(40)));
  // An overwrite needs an existing record, so the count itself is already out of range, unlike for
  // InsertAt.
  EXPECT_EQ(E_INVALIDARG, list.SetAt(6, Numbered(99)));
  PageProperty got{};
  ASSERT_EQ(S_OK, list.GetAt(3, &got));
  EXPECT_EQ(40, got.pageNumber);
  EXPECT_EQ(E_INVALIDARG, list.GetAt(6, &got));
  EXPECT_EQ(E_POINTER, list.GetAt(0, nullptr));

  PageProperty copies[4]{};
  // The arguments are the start index, the target and its capacity; the return value is the number
  // of records really copied.
  EXPECT_EQ(4u, list.CopyOut(1, copies, 4));
  EXPECT_EQ((std::vector<INT32>{1, 20, 40, 3}), (std::vector<INT32>{copies[0].pageNumber, copies[1].pageNumber,
                                                                    copies[2].pageNumber, copies[3].pageNumber}));
  // Six records from index 4 leave two, although the target has room for four.
  EXPECT_EQ(2u, list.CopyOut(4, copies, 4)) << "copies stop at the end";
  EXPECT_EQ(0u, list.CopyOut(6, copies, 4));

  size_t visited = 0;
  // The visitor writes the index into the record and answers false at its second call, so only the
  // records at 0 and 1 are touched.
  list.Walk([&](size_t index, PageProperty& r) {
    r.settingsChanged = static_cast<INT32>(index);
    return ++visited < 2;
  });
  EXPECT_EQ(2u, visited) << "a visitor that answers false ends the walk";
  ASSERT_EQ(S_OK, list.GetAt(1, &got));
  EXPECT_EQ(1, got.settingsChanged) << "the visitor changes the record in place";

  // The cursor a later filter keeps from page to page.
  std::vector<INT32> seen;
  // The record is read before it is changed, so seen holds 20 and not 22. The 21 goes in before
  // the current node, behind the cursor, and is therefore not visited, while Numbers finds both
  // changes afterwards.
  for (PagePropertyNode* node = list.First(); node; node = list.Next(node)) {
    ASSERT_EQ(S_OK, list.Read(node, &got));
    seen.push_back(got.pageNumber);
    if (got.pageNumber == 20) {
      ASSERT_EQ(S_OK, list.InsertBefore(node, Numbered(21)));
      // Read filled a copy, so the new number reaches the list only through Write.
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
  // Clear empties the list without making it unusable; appending starts over.
  ASSERT_EQ(S_OK, list.Append(Numbered(5)));
  EXPECT_EQ(std::vector<INT32>{5}, Numbers(list));
}

// Each row is a sequence of calls from an empty list, and the numbers the
// list holds after it.
TEST(JobRecordsTest, IndexedCallsAtBothEndsAndInTheMiddle) {
  enum Op { Append, InsertAt, SetAt, GetAt, Clear };
  // Append and Clear ignore the index, and Clear ignores the number and the expected result as
  // well.
  struct Call {
    Op op;
    size_t index;
    INT32 number;  // what is put, or what GetAt must give
    HRESULT expected;
  };
  struct Row {
    const char* name;
    std::vector<Call> calls;
    std::vector<INT32> numbers;
  } rows[] = {
      {"an empty list refuses every index",
       {{GetAt, 0, 0, E_INVALIDARG}, {SetAt, 0, 1, E_INVALIDARG}, {InsertAt, 1, 1, E_INVALIDARG}},
       {}},
      {"insert at 0 of an empty list", {{InsertAt, 0, 7, S_OK}, {GetAt, 0, 7, S_OK}}, {7}},
      {"inserts at the front",
       {{Append, 0, 3, S_OK}, {InsertAt, 0, 2, S_OK}, {InsertAt, 0, 1, S_OK}, {GetAt, 0, 1, S_OK}, {GetAt, 2, 3, S_OK}},
       {1, 2, 3}},
      {"inserts in the middle",
       {{Append, 0, 1, S_OK},
        {Append, 0, 4, S_OK},
        {InsertAt, 1, 3, S_OK},
        {InsertAt, 1, 2, S_OK},
        {GetAt, 1, 2, S_OK},
        {GetAt, 2, 3, S_OK}},
       {1, 2, 3, 4}},
      {"insert at the count appends, one past it is refused",
       {{Append, 0, 1, S_OK}, {InsertAt, 1, 2, S_OK}, {InsertAt, 3, 9, E_INVALIDARG}, {GetAt, 1, 2, S_OK}},
       {1, 2}},
      {"sets at the first, a middle and the last index",
       {{Append, 0, 1, S_OK},
        {Append, 0, 2, S_OK},
        {Append, 0, 3, S_OK},
        {SetAt, 0, 10, S_OK},
        {SetAt, 1, 20, S_OK},
        {SetAt, 2, 30, S_OK},
        {SetAt, 3, 40, E_INVALIDARG},
        {GetAt, 3, 0, E_INVALIDARG},
        {GetAt, 2, 30, S_OK}},
       {10, 20, 30}},
      {"reuse after clear starts at index 0 again",
       {{Append, 0, 1, S_OK},
        {Append, 0, 2, S_OK},
        {Clear, 0, 0, S_OK},
        {GetAt, 0, 0, E_INVALIDARG},
        {InsertAt, 1, 5, E_INVALIDARG},
        {Append, 0, 5, S_OK},
        {InsertAt, 0, 4, S_OK},
        {GetAt, 1, 5, S_OK}},
       {4, 5}},
  };
  // Past the first block of slots the list holds, with an insert at the
  // front and one in the middle after the block grew.
  Row grown{"past the first block of slots", {}, {}};
  // After 200 appends and a 0 at the front, value n sits at index n. The -1 put in at 100 moves
  // the old 100 to index 101 and the last value, 200, to 201, which is what the four GetAt calls
  // check.
  for (INT32 n = 1; n <= 200; ++n) grown.calls.push_back({Append, 0, n, S_OK});
  grown.calls.push_back({InsertAt, 0, 0, S_OK});
  grown.calls.push_back({InsertAt, 100, -1, S_OK});
  grown.calls.push_back({GetAt, 99, 99, S_OK});
  grown.calls.push_back({GetAt, 100, -1, S_OK});
  grown.calls.push_back({GetAt, 101, 100, S_OK});
  grown.calls.push_back({GetAt, 201, 200, S_OK});
  // The expected order is built in a plain vector with the same middle insert, so it does not
  // depend on the list being tested.
  for (INT32 n = 0; n <= 200; ++n) grown.numbers.push_back(n);
  grown.numbers.insert(grown.numbers.begin() + 100, -1);

  // Every row gets a fresh list. The checks on calls are EXPECTs, so a wrong result is reported
  // with its row and call number and the rest of the sequence still runs.
  auto run = [](const Row& row) {
    SCOPED_TRACE(row.name);
    PagePropertyList list;
    for (size_t i = 0; i < row.calls.size(); ++i) {
      const Call& call = row.calls[i];
      SCOPED_TRACE("call " + std::to_string(i));
      PageProperty got{};
      switch (call.op) {
        case Append:
          EXPECT_EQ(call.expected, list.Append(Numbered(call.number)));
          break;
        case InsertAt:
          EXPECT_EQ(call.expected, list.InsertAt(call.index, Numbered(call.number)));
          break;
        case SetAt:
          EXPECT_EQ(call.expected, list.SetAt(call.index, Numbered(call.number)));
          break;
        case GetAt:
          EXPECT_EQ(call.expected, list.GetAt(call.index, &got));
          // A refused GetAt delivers no record to compare, so the number in such a row has no
          // meaning.
          if (call.expected == S_OK) {
            EXPECT_EQ(call.number, got.pageNumber);
          }
          break;
        case Clear:
          list.Clear();
          break;
      }
    }
    EXPECT_EQ(row.numbers, Numbers(list));
    EXPECT_EQ(row.numbers.size(), list.GetCount());
    // Goes over the nodes by First and Next as a second route, since Walk and the indexes could
    // agree while the links between nodes differ.
    std::vector<INT32> cursor;
    for (PagePropertyNode* node = list.First(); node; node = list.Next(node)) {
      PageProperty got{};
      EXPECT_EQ(S_OK, list.Read(node, &got));
      cursor.push_back(got.pageNumber);
    }
    EXPECT_EQ(row.numbers, cursor) << "the cursor and the indexes see one order";
  };
  for (const Row& row : rows) run(row);
  run(grown);
}

// A filter holds a node from page to page while the list grows around it.
TEST(JobRecordsTest, ANodeKeepsItsRecordWhileTheListGrowsAroundIt) {
  PagePropertyList list;
  ASSERT_EQ(S_OK, list.Append(Numbered(1)));
  // Taken while the list has one record, so this node holds number 1 for the rest of the test.
  PagePropertyNode* held = list.First();
  // Each round adds one record before the held node and one after it. After 1000 rounds the held
  // record is at index 1000 of 2001.
  for (INT32 n = 0; n < 1000; ++n) {
    ASSERT_EQ(S_OK, list.InsertAt(0, Numbered(-n)));
    ASSERT_EQ(S_OK, list.Append(Numbered(2 + n)));
  }
  PageProperty got{};
  ASSERT_EQ(S_OK, list.Read(held, &got));
  EXPECT_EQ(1, got.pageNumber);
  // The new record takes index 1000 and pushes the held one to 1001, so position and node still
  // agree after the growth.
  ASSERT_EQ(S_OK, list.InsertBefore(held, Numbered(100)));
  ASSERT_EQ(S_OK, list.GetAt(1000, &got));
  EXPECT_EQ(100, got.pageNumber);
  ASSERT_EQ(S_OK, list.GetAt(1001, &got));
  EXPECT_EQ(1, got.pageNumber);
  PagePropertyNode* next = list.Next(held);
  ASSERT_TRUE(next);
  ASSERT_EQ(S_OK, list.Read(next, &got));
  // The first record appended in the loop was 2 + 0, and it must still follow the held node
  // directly.
  EXPECT_EQ(2, got.pageNumber);

  PagePropertyList other;
  ASSERT_EQ(S_OK, other.Append(Numbered(5)));
  EXPECT_EQ(E_INVALIDARG, list.InsertBefore(other.First(), Numbered(6))) << "a node of another list";
  // The 2001 records plus the 100; the refused insert has changed neither list.
  EXPECT_EQ(2002u, list.GetCount());
  EXPECT_EQ(1u, other.GetCount());
}

// How the filters use the list at every page: the preprocess filter
// appends, the finishing filter reads and overwrites its page by index and
// inserts a poster tile's copy before it, a few pages behind the end.
// Walking the list for each index would cost about n * n / 2 steps.
TEST(JobRecordsTest, EachPagesCallsCostStepsIndependentOfTheJobsLength) {
  constexpr size_t kPages = 4000;
  constexpr size_t kBehind = 4;
  PagePropertyList list;
  size_t current = 0;
  for (size_t n = 1; n <= kPages; ++n) {
    ASSERT_EQ(S_OK, list.Append(Numbered(static_cast<INT32>(n))));
    // The first four pages are only appended, which sets the distance the reader then keeps behind
    // the end.
    if (n <= kBehind) continue;
    PageProperty record{};
    ASSERT_EQ(S_OK, list.GetAt(current, &record));
    ASSERT_EQ(S_OK, list.SetAt(current, record));
    ASSERT_EQ(S_OK, list.InsertAt(current, record));
    // The copy went in at current and moved the original to current + 1, so the next page not yet
    // handled is two further on. Each round adds two records and advances by two, which keeps the
    // distance to the end constant.
    current += 2;
  }
  // The limit is 64000 steps for 3996 rounds of three indexed calls, a little over five per call.
  // That fits a search from the near end and not one that grows with the job.
  EXPECT_LE(list.IndexSteps(), 4 * kBehind * kPages);
}

// The rotation filter retires the records before its sheet's: indexes
// still count from the job's first record, the retired ones are out of
// reach like those past the end, and what the list holds stays the few
// records between the filters however long the job.
TEST(JobRecordsTest, RetiredRecordsAreFreedAndIndexesKeepTheirMeaning) {
  PagePropertyList list;
  for (INT32 n = 1; n <= 5; ++n) ASSERT_EQ(S_OK, list.Append(Numbered(n)));
  // The node at index 2, holding number 3.
  PagePropertyNode* third = list.Next(list.Next(list.First()));
  // The return value is the number of records freed. The given node itself stays and becomes the
  // first; GetCount still includes the two retired ones, while HeldCount does not.
  EXPECT_EQ(2u, list.RetireBefore(third));
  EXPECT_EQ(5u, list.GetCount());
  EXPECT_EQ(3u, list.HeldCount());
  EXPECT_EQ(third, list.First());
  EXPECT_EQ(0u, list.RetireBefore(third)) << "nothing left before it";

  PageProperty got{};
  EXPECT_EQ(E_INVALIDARG, list.GetAt(1, &got));
  EXPECT_EQ(E_INVALIDARG, list.SetAt(0, Numbered(9)));
  EXPECT_EQ(E_INVALIDARG, list.InsertAt(1, Numbered(9)));
  // A copy that starts at a retired index gives nothing; it does not skip ahead to the first
  // record still held.
  EXPECT_EQ(0u, list.CopyOut(0, &got, 1));
  ASSERT_EQ(S_OK, list.GetAt(2, &got));
  EXPECT_EQ(3, got.pageNumber);
  // The held indexes start at 2, so 3 lies between numbers 3 and 4. The next insert goes before
  // the first held node and takes index 2, moving the later records up by one.
  ASSERT_EQ(S_OK, list.InsertAt(3, Numbered(35)));
  ASSERT_EQ(S_OK, list.InsertBefore(third, Numbered(25)));
  ASSERT_EQ(S_OK, list.Append(Numbered(6)));
  std::vector<std::pair<size_t, INT32>> walked;
  list.Walk([&](size_t index, PageProperty& record) {
    walked.emplace_back(index, record.pageNumber);
    return true;
  });
  EXPECT_EQ(walked, (std::vector<std::pair<size_t, INT32>>{{2, 25}, {3, 3}, {4, 35}, {5, 4}, {6, 5}, {7, 6}}));
  PageProperty copied[2]{};
  ASSERT_EQ(2u, list.CopyOut(6, copied, 2));
  EXPECT_EQ(5, copied[0].pageNumber);
  EXPECT_EQ(6, copied[1].pageNumber);

  PagePropertyList other;
  ASSERT_EQ(S_OK, other.Append(Numbered(1)));
  ASSERT_EQ(S_OK, other.Append(Numbered(2)));
  // A foreign node is answered with 0 and frees nothing in this list, whose six records are
  // counted next.
  EXPECT_EQ(0u, list.RetireBefore(other.Next(other.First()))) << "a node of another list";
  EXPECT_EQ(6u, list.HeldCount());

  // As the last filter walks a long job: it never holds more than it lags.
  PagePropertyList job;
  PagePropertyNode* cursor = nullptr;
  size_t mostHeld = 0;
  for (INT32 n = 1; n <= 1000; ++n) {
    ASSERT_EQ(S_OK, job.Append(Numbered(n)));
    if (n <= 3) continue;
    // The cursor moves on before the records behind it are retired, because retiring frees them
    // and a cursor left on one could not be followed. It starts at page 1 when n is 4, so it stays
    // three pages behind.
    cursor = cursor ? job.Next(cursor) : job.First();
    ASSERT_TRUE(cursor);
    job.RetireBefore(cursor);
    // Measured after retiring: the cursor's record and the three after it make 4. At n = 1000 the
    // cursor is therefore on page 997.
    mostHeld = std::max(mostHeld, job.HeldCount());
  }
  EXPECT_EQ(4u, mostHeld);
  ASSERT_EQ(S_OK, job.Read(cursor, &got));
  EXPECT_EQ(997, got.pageNumber);
  job.Clear();
  EXPECT_EQ(0u, job.GetCount());
  ASSERT_EQ(S_OK, job.Append(Numbered(1)));
  // 996 records had been retired before Clear, so index 0 works only if Clear also forgets how
  // many were retired.
  ASSERT_EQ(S_OK, job.GetAt(0, &got)) << "a cleared list counts from 0 again";
}

// At every length, so that the failure meets both a node and the block of
// slots when it has to grow.
TEST(JobRecordsTest, AnInsertWithoutMemoryLeavesTheListAsItWas) {
  PagePropertyList list;
  std::vector<INT32> numbers;
  for (INT32 n = 1; n <= 300; ++n) {
    SCOPED_TRACE(n);
    // An empty list gives 0, so the first insert is tested as well. The numbers then grow as 1,
    // then 2 1, then 2 3 1.
    size_t middle = numbers.size() / 2;
    winplat::test::FailAllocation(1);
    EXPECT_EQ(E_OUTOFMEMORY, list.InsertAt(middle, Numbered(n)));
    // The fault is lifted before the contents are compared, and the same insert is then repeated.
    // Its success shows that the failed attempt left nothing half done.
    winplat::test::ResetFaults();
    ASSERT_EQ(numbers, Numbers(list));
    ASSERT_EQ(S_OK, list.InsertAt(middle, Numbered(n)));
    numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(middle), n);
  }
  EXPECT_EQ(numbers, Numbers(list));
}

TEST(JobRecordsTest, AListWithoutMemoryRefusesChanges) {
  winplat::test::FailAllocation(1);
  // The constructor needs memory of its own and cannot return an error, so IsValid is the way to
  // learn that it failed.
  PagePropertyList headless;
  winplat::test::ResetFaults();
  EXPECT_FALSE(headless.IsValid());
  // Memory is available again at this point, yet the list keeps refusing: one that failed at
  // construction does not recover later.
  EXPECT_EQ(E_OUTOFMEMORY, headless.Append(Numbered(1)));
  EXPECT_EQ(E_OUTOFMEMORY, headless.InsertAt(0, Numbered(1)));
  EXPECT_EQ(0u, headless.GetCount());

  // Built before the fault is set, so that the failure hits the append and not the constructor.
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
    // RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded later, and
    // RTLD_NOW makes an unresolved symbol fail here instead of at the first call.
    handle_ = dlopen((brnt::testing::BinDir() / "TstPageList.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_TRUE(handle_) << dlerror();
  }
  ~OtherModule() {
    // Functions obtained through Get must not be called after this, so the object has to outlive
    // their use.
    if (handle_) dlclose(handle_);
  }
  // F is a function type such as void(PagePropertyList*), and the result is a pointer to it. A
  // missing name is recorded as a failure but still returns null, so the caller has to check
  // before calling.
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
    // Puts 1 and 2, in that order, in front of the 3 that was appended here, so one list holds
    // nodes from both modules when it is deleted.
    ASSERT_EQ(S_OK, insertFront(list, 1, 2));
    EXPECT_EQ((std::vector<INT32>{1, 2, 3}), Numbers(*list));
    delete list;
  }
  {
    SCOPED_TRACE("nodes made here freed by the other module");
    PagePropertyList* list = create();
    ASSERT_TRUE(list);
    for (INT32 n : {1, 2, 3}) ASSERT_EQ(S_OK, list->Append(Numbered(n)));
    // The list must still take nodes from this side after the other module emptied it; destroy
    // then frees the two new ones over there.
    clear(list);
    EXPECT_EQ(0u, list->GetCount());
    for (INT32 n : {4, 5}) ASSERT_EQ(S_OK, list->Append(Numbered(n)));
    destroy(list);
  }
}

// Supplies the filter argument of the record functions: the base class with just its property bag
// set.
class BagFilter : public XpsFilterBase {
 public:
  explicit BagFilter(IPrintPipelinePropertyBag* bag) { propertyBag = ComPtr<IPrintPipelinePropertyBag>(bag); }
};

// A bag that refuses additions of names that start with a prefix.
class RefusingBag : public IPrintPipelinePropertyBag {
 public:
  RefusingBag(IPrintPipelinePropertyBag* inner, std::u16string refused) : inner_(inner), refused_(refused) {}
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The reference counts are constants because the object lives on the test's stack; Release must
  // never delete it. The wrapped bag is held by a plain pointer and has to outlive this object.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP AddProperty(LPCWSTR name, const VARIANT* v) override {
    // rfind with position 0 looks for a match at the start only, so this is a test for the prefix.
    // Other names pass through to the wrapped bag.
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
    // This id ends the property names, as in VELNORA-JobProperty-1234, so it has to agree with the
    // keys spelled out in the tests.
    settings.jobId = 1234;
    bag_ = jobbag::NewJobBag(settings);
    ASSERT_TRUE(bag_);
    filter_ = ComPtr<BagFilter>::Adopt(new BagFilter(bag_.Get()));
  }
  // Gives the address stored under a key, or null when the bag has no such property, which lets
  // the tests use it as a check for presence too.
  void* Stored(LPCWSTR key) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(bag_->GetProperty(key, &v))) return nullptr;
    EXPECT_EQ(VT_BYREF | VT_UI1, v.vt);
    void* p = v.byref;
    // Clearing a by-reference variant does not free what it points to, so the address taken just
    // before stays usable.
    VariantClear(&v);
    return p;
  }
  ComPtr<IPrintPipelinePropertyBag> bag_;
  ComPtr<BagFilter> filter_;
  // The bag stores the addresses of these two members and no copies, so the fixture remains their
  // owner.
  JobProperty job_{};
  PagePropertyList pages_;
};

TEST_F(PublicationTest, RecordsArePublishedFoundAndRemoved) {
  ASSERT_EQ(S_OK, PublishJobRecords(*filter_, bag_.Get(), &job_, &pages_));
  // The addresses are compared, not the contents: a later filter must reach the very same objects.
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
  // Both pointers still held the results of the successful search, so null here shows that a
  // failed search resets them.
  EXPECT_EQ(nullptr, job);
  EXPECT_EQ(nullptr, pages);
}

TEST_F(PublicationTest, AValueOfAnotherTypeIsNoRecord) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = 7;
  // The key is right but the value is an integer and not a by-reference address. Taking it as one
  // would give a pointer made from the number 7, so the search must check the type first.
  ASSERT_EQ(S_OK, bag_->AddProperty(u"VELNORA-JobProperty-1234", &v));
  // Set to real addresses beforehand so that the null checks below can fail if the outputs are
  // left alone.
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
    // The rows share one bag, so records left by an earlier row would spoil the checks. In the
    // first row there is nothing to remove yet, which must do no harm.
    RemoveJobRecords(*filter_, bag_.Get());
    RefusingBag refusing(bag_.Get(), row.refused);
    EXPECT_EQ(row.expected, PublishJobRecords(*filter_, &refusing, &job_, &pages_));
    // Stored asks the real bag and not the refusing one, so it sees what actually got through.
    EXPECT_EQ(row.job, Stored(u"VELNORA-JobProperty-1234") != nullptr);
    EXPECT_EQ(row.pages, Stored(u"VELNORA-PageProperty-1234") != nullptr);
  }
}

}  // namespace

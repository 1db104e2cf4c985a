// The ownership kit: which operations add, adopt, hand out and release a
// reference, checked on an object that counts them.
#include <win/comptr.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct Counted : IUnknown {
  LONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    AddRef();
    *ppv = this;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
};

TEST(ComPtr, EachOperationMovesExactlyTheReferencesItsNameSays) {
  struct Row {
    const char* name;
    void (*run)(Counted* object);
    LONG refsAfter;
  };
  const Row rows[] = {
      {"constructing from a raw pointer adds one, scope exit releases it", [](Counted* o) { ComPtr<IUnknown> p(o); },
       1},
      {"Adopt takes the caller's reference and releases it",
       [](Counted* o) {
         o->AddRef();
         auto p = ComPtr<IUnknown>::Adopt(o);
       },
       1},
      {"Attach takes the caller's reference and releases it",
       [](Counted* o) {
         o->AddRef();
         ComPtr<IUnknown> p;
         p.Attach(o);
       },
       1},
      {"Detach hands the reference out", [](Counted* o) { (void)ComPtr<IUnknown>(o).Detach(); }, 2},
      {"CopyTo gives a reference of the caller's own",
       [](Counted* o) {
         ComPtr<IUnknown> p(o);
         IUnknown* out = nullptr;
         EXPECT_EQ(S_OK, p.CopyTo(&out));
       },
       2},
      {"copying adds one, both copies release theirs",
       [](Counted* o) {
         ComPtr<IUnknown> a(o);
         ComPtr<IUnknown> b = a;
         EXPECT_EQ(o->refs, 3);
       },
       1},
      {"moving passes the one reference",
       [](Counted* o) {
         ComPtr<IUnknown> a(o);
         ComPtr<IUnknown> b = std::move(a);
         EXPECT_EQ(o->refs, 2);
         EXPECT_FALSE(a);
       },
       1},
      {"ReleaseAndGetAddressOf releases what was held before the call fills it",
       [](Counted* o) {
         ComPtr<IUnknown> p(o);
         IUnknown** slot = p.ReleaseAndGetAddressOf();
         EXPECT_EQ(o->refs, 1);
         EXPECT_EQ(S_OK, o->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(slot)));
       },
       1},
      {"As asks for an interface and holds the answer",
       [](Counted* o) {
         ComPtr<IUnknown> p(o);
         ComPtr<IUnknown> q;
         EXPECT_EQ(S_OK, p.As(&q));
         EXPECT_EQ(o->refs, 3);
       },
       1},
      {"assigning null releases",
       [](Counted* o) {
         ComPtr<IUnknown> p(o);
         p = nullptr;
         EXPECT_EQ(o->refs, 1);
       },
       1},
      {"attaching the held pointer again keeps one reference",
       [](Counted* o) {
         ComPtr<IUnknown> p(o);
         p.Attach(p.Get());
         EXPECT_EQ(o->refs, 2);
       },
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Counted object;
    row.run(&object);
    EXPECT_EQ(object.refs, row.refsAfter);
  }
}

TEST(ComPtr, CopyToAndAsRefuseNullOutParameters) {
  Counted object;
  ComPtr<IUnknown> p(&object);
  EXPECT_EQ(E_POINTER, p.CopyTo(nullptr));
  EXPECT_EQ(E_POINTER, p.As<IUnknown>(nullptr));
  ComPtr<IUnknown> empty;
  ComPtr<IUnknown> out(&object);
  EXPECT_EQ(E_POINTER, empty.As(&out));
  EXPECT_FALSE(out);
  EXPECT_EQ(object.refs, 2);
}

TEST(ComBstr, AdoptsAndFreesItsText) {
  ComBstr text = ComBstr::Copy(u"abc");
  ASSERT_TRUE(text);
  EXPECT_EQ(text.Length(), 3u);
  BSTR handed = text.Detach();
  EXPECT_FALSE(text);
  text.Attach(handed);  // LeakSanitizer reports it if the holder did not free it
  ComBstr moved = std::move(text);
  EXPECT_EQ(moved.Length(), 3u);
  EXPECT_FALSE(ComBstr::Copy(nullptr));
}

TEST(ComBstr, CopiesKeepTheTextTheyAreGivenByItsLength) {
  struct Row {
    const char* name;
    ComBstr text;
    bool null;
    std::u16string expected;
  };
  const std::u16string_view embedded(u"a\0b", 3);
  Row rows[] = {
      {"a NUL-terminated text", ComBstr::Copy(u"abc"), false, u"abc"},
      {"a counted text keeps an embedded NUL", ComBstr::Copy(embedded), false, std::u16string(embedded)},
      {"a pointer and a count keep an embedded NUL", ComBstr::Copy(embedded.data(), 3), false,
       std::u16string(embedded)},
      {"an empty counted text is a BSTR, not null", ComBstr::Copy(std::u16string_view()), false, u""},
      {"a null NUL-terminated text is null", ComBstr::Copy(nullptr), true, u""},
      {"an empty holder reads as empty", ComBstr(), true, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.text.Get() == nullptr, row.null);
    EXPECT_EQ(row.text.Length(), row.expected.size());
    EXPECT_EQ(row.text.Text(), row.expected);
  }
}

}  // namespace

// A stand-in for a later filter of the driver's pipeline (role 1 finishing,
// role 2 rotation): passes every part on, and on every page it receives
// takes a copy of the published page records, which must hold a record for
// that page. The rotation stand-in, when its part loop ends, removes both
// records from the property bag and signals the job's completion event, as
// the real rotation filter will.
//
// BRNT_STANDIN_LOG names a file that gets one line per page:
// "<name> page <n> records <count> width <w> height <h> portrait <p>".
// BRNT_STANDIN_FAIL="<name>:page:N" makes that filter fail on its Nth page.
#include <filter_module.h>
#include <job_records.h>
#include <xps_filter_base.h>

#include <win/sync.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Log(const std::string& line) {
  const char* path = std::getenv("BRNT_STANDIN_LOG");
  if (!path || !*path) return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string text = std::string(STANDIN_NAME) + " " + line + "\n";
  ssize_t written = write(fd, text.data(), text.size());
  (void)written;
  close(fd);
}

int FailingPage() {
  const char* spec = std::getenv("BRNT_STANDIN_FAIL");
  std::string prefix = std::string(STANDIN_NAME) + ":page:";
  if (!spec || std::strncmp(spec, prefix.c_str(), prefix.size()) != 0) return 0;
  return std::atoi(spec + prefix.size());
}

class StandInFilter : public XpsFilterBase {
 public:
  STDMETHODIMP StartOperation() override {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool joined = SUCCEEDED(hr);
    if (joined) hr = RunPartLoop();
    if (STANDIN_ROLE == 2 && SUCCEEDED(hr)) ReleaseRecords();
    return FinishOperation(hr, joined);
  }

  HRESULT ProcessFixedDocumentSequence(IFixedDocumentSequence* part) override {
    MakePropertyKey(jobKey_, 64, u"VELNORA-JobProperty-");
    MakePropertyKey(pageKey_, 64, u"VELNORA-PageProperty-");
    job_ = static_cast<JobProperty*>(Lookup(jobKey_));
    pages_ = static_cast<PagePropertyList*>(Lookup(pageKey_));
    Log(std::string("records ") + (job_ && pages_ ? "found" : "missing"));
    return XpsFilterBase::ProcessFixedDocumentSequence(part);
  }

  HRESULT ProcessFixedPage(IFixedPage* part) override {
    auto held = ComPtr<IFixedPage>::Adopt(part);
    ++pageCounter;
    if (pageCounter == FailingPage()) return E_FAIL;
    if (pages_) {
      std::vector<PageProperty> records;
      pages_->Walk([&](size_t, PageProperty& r) {
        records.push_back(r);
        return true;
      });
      const PageProperty* mine =
          records.size() >= static_cast<size_t>(pageCounter) ? &records[static_cast<size_t>(pageCounter) - 1] : nullptr;
      char line[160];
      std::snprintf(line, sizeof line, "page %d records %zu number %d width %d height %d portrait %d", pageCounter,
                    records.size(), mine ? mine->pageNumber : -1, mine ? mine->mediaWidth : -1,
                    mine ? mine->mediaHeight : -1, mine ? mine->portrait : -1);
      Log(line);
    }
    return consumer->SendFixedPage(part);
  }

 private:
  void* Lookup(LPCWSTR key) {
    VARIANT v;
    VariantInit(&v);
    void* p = nullptr;
    if (propertyBag && SUCCEEDED(propertyBag->GetProperty(key, &v)) && v.vt == (VT_BYREF | VT_UI1)) p = v.byref;
    VariantClear(&v);
    return p;
  }

  void ReleaseRecords() {
    if (!job_) return;
    HANDLE done = job_->completionEvent;
    propertyBag->DeleteProperty(jobKey_);
    propertyBag->DeleteProperty(pageKey_);
    job_ = nullptr;
    pages_ = nullptr;
    Log("signalled");
    SetEvent(done);
  }

  WCHAR jobKey_[64] = {};
  WCHAR pageKey_[64] = {};
  JobProperty* job_ = nullptr;
  PagePropertyList* pages_ = nullptr;
};

}  // namespace

BRNT_FILTER_MODULE(StandInFilter, STANDIN_CLSID)

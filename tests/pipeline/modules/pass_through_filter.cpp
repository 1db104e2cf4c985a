// A pipeline filter that passes every part on unchanged, for the host's
// tests. Built as three modules (TstFilterA, B, C) with a class ID each.
//
// BRNT_TEST_FILTER_LOG names a file to which each filter appends one line
// per event ("TstFilterB part page /Documents/1/Pages/2.fpage"), so that a
// test sees what every thread did. BRNT_TEST_FILTER_FAIL picks a misbehaving
// filter, "MODULE:MODE" (several separated by commas):
//   page:N        fail while handling the Nth fixed page
//   abort         ask the pipeline to shut down before the first part
//   wait          block before the first part until ShutdownOperation
//   end-after:N   stop reading after N parts and end with success
//   return-only   fail on the first part without telling the pipeline
//   no-stop-flag  never look at the stop flag: keep asking for parts
// TstFilterB rewrites every page through its write stream with the bytes it
// read, so that the host carries rewritten pages too.
#include <win/comptr.h>
#include <win/errors.h>
#include <win/filterpipeline.h>
#include <win/module.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The build supplies FILTER_CLSID and MODULE_NAME; DllGetClassObject answers for this class ID and
// no other.
const CLSID kClassId = MakeGuid(FILTER_CLSID);
// The result of the "page:N" mode. It is 0x80070032, so the log then ends with "finished
// 0x80070032".
const HRESULT kPageFailure = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);

// Opens and closes the log file on each call, so that no descriptor is shared between threads or
// modules. An unset or empty variable, or a file that can't be opened, drops the line silently and
// the filter carries on.
void Log(const std::string& line) {
  const char* path = std::getenv("BRNT_TEST_FILTER_LOG");
  if (!path || !*path) return;
  // O_APPEND moves to the file's current end as part of each write, so a line from another
  // module's descriptor is not overwritten.
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string text = std::string(MODULE_NAME) + " " + line + "\n";
  // One write per line, so that the lines of the three threads never mix.
  ssize_t written = write(fd, text.data(), text.size());
  (void)written;
  close(fd);
}

// Always eight digits: E_FAIL becomes "0x80004005", which with its terminator takes 11 of the 16
// bytes.
std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

// Works on UTF-16 units, not characters: a unit of 0x80 or above becomes one '?', so a surrogate
// pair gives two.
std::string Narrow(const WCHAR* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return out;
}

// The misbehaviour chosen for this module, if any.
struct Mode {
  // Empty when no mode is chosen; the comparisons in Run and SendPage then all fail and parts
  // simply pass through.
  std::string name;
  // The N of "page:N" and "end-after:N"; 0 when the item has no number.
  long count = 0;
};

// Takes the first item that names this module. With "TstFilterA:wait,TstFilterB:page:2",
// TstFilterB skips the first item, strips its prefix from the second to get "page:2", and returns
// the name "page" with count 2.
Mode ChosenMode() {
  const char* env = std::getenv("BRNT_TEST_FILTER_FAIL");
  std::string all = env ? env : "";
  std::string prefix = std::string(MODULE_NAME) + ":";
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find(',', start);
    if (end == std::string::npos) end = all.size();
    std::string item = all.substr(start, end - start);
    // Steps over the comma. After the last item this is one past the end of the text, which ends
    // the loop.
    start = end + 1;
    if (item.compare(0, prefix.size(), prefix) != 0) continue;
    Mode mode;
    mode.name = item.substr(prefix.size());
    size_t colon = mode.name.find(':');
    if (colon != std::string::npos) {
      // The number has to be read before resize cuts it off the name.
      mode.count = std::strtol(mode.name.c_str() + colon + 1, nullptr, 10);
      mode.name.resize(colon);
    }
    return mode;
  }
  return {};
}

// Asks the part for one interface after another, since the call for the URI belongs to several of
// them. A part that has none of them, or whose URI is null, gives an empty string.
std::string UriOf(IUnknown* part) {
  ComBstr uri;
  ComPtr<IPartBase> base;
  ComPtr<IFixedDocument> doc;
  ComPtr<IFixedDocumentSequence> seq;
  if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(base.ReleaseAndGetAddressOf())))) {
    base->GetUri(uri.ReleaseAndGetAddressOf());
  } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(doc.ReleaseAndGetAddressOf())))) {
    doc->GetUri(uri.ReleaseAndGetAddressOf());
  } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(seq.ReleaseAndGetAddressOf())))) {
    seq->GetUri(uri.ReleaseAndGetAddressOf());
  }
  return uri ? Narrow(uri.Get(), uri.Length()) : "";
}

// Copies the page's content into its write stream.
HRESULT RewritePage(IFixedPage* page) {
  ComPtr<IPrintReadStream> in;
  HRESULT hr = page->GetStream(in.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IPrintWriteStream> out;
  hr = page->GetWriteStream(out.ReleaseAndGetAddressOf());
  char buffer[8192];
  // Ends at the first failure, at the end flag, or at a read that brings no bytes. The last block
  // may arrive together with the end flag, so it is written before the flag is looked at.
  while (SUCCEEDED(hr)) {
    ULONG got = 0, put = 0;
    BOOL end = FALSE;
    hr = in->ReadBytes(buffer, sizeof buffer, &got, &end);
    if (SUCCEEDED(hr) && got) hr = out->WriteBytes(buffer, got, &put);
    // A short write counts as a failure, since the rewritten page would otherwise lack bytes
    // without notice.
    if (SUCCEEDED(hr) && put != got) hr = E_FAIL;
    if (end || !got) break;
  }
  // Closed after a failed copy too; `out` is null when the page gave no write stream.
  if (out) out->Close();
  return hr;
}

// InitializeFilter has to succeed before StartOperation, because Run and StartOperation use the
// provider, consumer and control it stores. ShutdownOperation may come from another thread while
// Run is working, so `stop_` is the one field that `mutex_` guards.
class PassThroughFilter final : public IPrintPipelineFilter {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintPipelineFilter) {
      *ppv = static_cast<IPrintPipelineFilter*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The new count is kept in a local, since `refs_` is gone once the object has deleted itself.
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }

  STDMETHODIMP InitializeFilter(IInterFilterCommunicator* communicator, IPrintPipelinePropertyBag* bag,
                                IPrintPipelineManagerControl* control) override {
    if (!communicator || !bag || !control) return E_POINTER;
    HRESULT hr = communicator->RequestReader(provider_.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr)) hr = communicator->RequestWriter(consumer_.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    bag_ = ComPtr<IPrintPipelinePropertyBag>(bag);
    control_ = ComPtr<IPrintPipelineManagerControl>(control);
    // DescribeBag reads `bag_`, so this has to follow the assignment above.
    Log("init " + DescribeBag());
    return S_OK;
  }

  STDMETHODIMP ShutdownOperation() override {
    {
      // The flag changes under the mutex, so that a waiting Run can't miss it between testing the
      // flag and going to sleep.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    return S_OK;
  }

  // Runs the whole operation on the calling thread and cleans up in a fixed order: close the
  // sender, report a failure, leave COM, log, and tell the control last. Each of these steps also
  // follows a failed Run.
  STDMETHODIMP StartOperation() override {
    Log("start");
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // CoUninitialize must match a successful CoInitializeEx, and S_FALSE counts as one. When
    // joining fails, Run is skipped and that error is the one reported.
    bool joined = SUCCEEDED(hr);
    if (joined) hr = Run();
    if (consumer_) consumer_->CloseSender();
    // In "return-only" mode the return value alone carries the failure.
    if (FAILED(hr) && mode_.name != "return-only") control_->RequestShutdown(hr, nullptr);
    if (joined) CoUninitialize();
    Log("finished " + Hex(hr));
    control_->FilterFinished();
    return hr;
  }

 private:
  bool StopRequested() {
    std::lock_guard lock(mutex_);
    return stop_;
  }

  HRESULT Run() {
    if (mode_.name == "abort") {
      Log("abort");
      return E_ABORT;
    }
    if (mode_.name == "wait") {
      Log("waiting");
      std::unique_lock lock(mutex_);
      // The predicate runs with the mutex held and so reads `stop_` directly; StopRequested would
      // lock the same mutex again. A shutdown that came before the wait ends it at once. The loop
      // below then sees the flag and returns S_OK.
      stopped_.wait(lock, [&] { return stop_; });
    }
    for (long parts = 0;; ++parts) {
      // Looked at between parts, so a part already taken is sent on before the filter stops.
      if (mode_.name != "no-stop-flag" && StopRequested()) {
        Log("stopped");
        return S_OK;
      }
      // `parts` counts the parts already passed on: "end-after:2" sends two and returns before
      // asking for a third, and "end-after:0" asks for none.
      if (mode_.name == "end-after" && parts == mode_.count) {
        Log("ends early");
        return S_OK;
      }
      ComPtr<IUnknown> part;
      HRESULT hr = provider_->GetXpsPart(part.ReleaseAndGetAddressOf());
      if (FAILED(hr)) {
        Log("GetXpsPart failed " + Hex(hr));
        return hr;
      }
      // Success with a null part marks the end of the input.
      if (!part) return S_OK;
      if (mode_.name == "return-only") return E_UNEXPECTED;
      hr = Dispatch(part.Get());
      if (FAILED(hr)) return hr;
    }
  }

  // The first interface the part answers to decides which send call it gets; a part that answers
  // to none of the four goes on as unknown.
  HRESULT Dispatch(IUnknown* part) {
    ComPtr<IXpsDocument> xps;
    ComPtr<IFixedDocumentSequence> sequence;
    ComPtr<IFixedDocument> document;
    ComPtr<IFixedPage> page;
    HRESULT hr;
    if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(xps.ReleaseAndGetAddressOf())))) {
      Log("part xps");
      hr = Sent(consumer_->SendXpsDocument(xps.Get()));
    } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(sequence.ReleaseAndGetAddressOf())))) {
      Log("part sequence " + UriOf(part));
      hr = Sent(consumer_->SendFixedDocumentSequence(sequence.Get()));
    } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(document.ReleaseAndGetAddressOf())))) {
      Log("part document " + UriOf(part));
      hr = Sent(consumer_->SendFixedDocument(document.Get()));
    } else if (SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(page.ReleaseAndGetAddressOf())))) {
      hr = SendPage(part, page.Get());
    } else {
      Log("part other " + UriOf(part));
      hr = Sent(consumer_->SendXpsUnknown(part));
    }
    return hr;
  }

  HRESULT SendPage(IUnknown* part, IFixedPage* page) {
    // Counted before the test below, so the first page is number 1 and "page:1" fails on it.
    ++pages_;
    Log("part page " + UriOf(part));
    if (mode_.name == "page" && pages_ == mode_.count) {
      Log("fails on page " + std::to_string(pages_));
      return kPageFailure;
    }
    // The rewriting has to be complete before the page is sent on; a failed copy keeps the page
    // back.
    if (std::strcmp(MODULE_NAME, "TstFilterB") == 0) {
      HRESULT hr = RewritePage(page);
      if (FAILED(hr)) return hr;
    }
    return Sent(consumer_->SendFixedPage(page));
  }

  HRESULT Sent(HRESULT hr) {
    if (FAILED(hr)) Log("send failed " + Hex(hr));
    return hr;
  }

  // What the pipeline put into the bag, in one line.
  std::string DescribeBag() {
    // A property that is missing or has another type is left out of the line, so a test sees its
    // absence.
    std::string text;
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(bag_->GetProperty(u"PrintJobId", &v)) && v.vt == VT_UI4) text += "job=" + std::to_string(v.ulVal);
    // Frees what the variant holds and empties it for the next property.
    VariantClear(&v);
    if (SUCCEEDED(bag_->GetProperty(u"PrinterName", &v)) && v.vt == VT_BSTR) {
      text += " printer=" + Narrow(v.bstrVal, SysStringLen(v.bstrVal));
    }
    VariantClear(&v);
    // VT_BYREF is a flag combined with the type, so it is tested as a bit.
    if (SUCCEEDED(bag_->GetProperty(u"PrinterHandle", &v)) && (v.vt & VT_BYREF)) {
      text += std::string(" handle=") + (v.byref ? "set" : "null");
    }
    VariantClear(&v);
    if (SUCCEEDED(bag_->GetProperty(u"PerUserPrintTicket", &v)) && v.vt == VT_UNKNOWN && v.punkVal) {
      text += " ticket=" + TicketText(v.punkVal);
    }
    VariantClear(&v);
    return text;
  }

  // Reads the ticket through its stream factory; when a read fails, the text read so far is kept.
  static std::string TicketText(IUnknown* object) {
    ComPtr<IPrintReadStreamFactory> factory;
    if (FAILED(object->QueryInterface(IID_PPV_ARGS(factory.ReleaseAndGetAddressOf())))) return "(no factory)";
    ComPtr<IPrintReadStream> stream;
    std::string text;
    if (SUCCEEDED(factory->GetStream(stream.ReleaseAndGetAddressOf()))) {
      char buffer[4096];
      for (;;) {
        ULONG got = 0;
        BOOL end = FALSE;
        if (FAILED(stream->ReadBytes(buffer, sizeof buffer, &got, &end))) break;
        text.append(buffer, got);
        if (end || !got) break;
      }
    }
    // A line break inside the ticket would split the event over several lines of the log.
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
  }

  // Starts with the creator's reference, which Adopt takes over in DllGetClassObject.
  std::atomic<ULONG> refs_{1};
  ComPtr<IXpsDocumentProvider> provider_;
  ComPtr<IXpsDocumentConsumer> consumer_;
  ComPtr<IPrintPipelinePropertyBag> bag_;
  ComPtr<IPrintPipelineManagerControl> control_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  long pages_ = 0;
  // Read from the environment once, when the filter is created, and constant afterwards, so it
  // needs no lock.
  const Mode mode_ = ChosenMode();
};

}  // namespace

// Hands out a new filter directly, not a class factory, so asking for any interface but IUnknown
// or IPrintPipelineFilter fails with E_NOINTERFACE.
WINPLAT_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(rclsid == kClassId)) return CLASS_E_CLASSNOTAVAILABLE;
  auto filter = ComPtr<PassThroughFilter>::Adopt(new PassThroughFilter);
  return filter->QueryInterface(riid, ppv);
}

// S_FALSE keeps the module loaded, so it needs no count of its live filters.
WINPLAT_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }

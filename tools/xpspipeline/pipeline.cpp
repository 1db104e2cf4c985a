#include "pipeline.h"

#include "text.h"

#include <win/comptr.h>
#include <win/errors.h>
#include <win/module.h>
#include <winplat/pipeline_host.h>

#include <win/errorinfo.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace xpspipeline {
namespace {

using winplat::pipeline::PartQueue;
using winplat::pipeline::XpsPackageReader;
using winplat::pipeline::XpsPackageWriter;

// Parts waiting between two filters. Small, so that a job streams: a
// producer blocks once this many parts wait for its consumer.
constexpr size_t kQueueCapacity = 8;
// And at most this much page mark-up: the first filter's pages as they
// come from the package in its own queue, so that its page threads always
// find pages to take (holding them in the bound of the later queues cost
// text pages a fifth of their time), and every later queue's together.
// Pages of applications take a few tens of KB, so the count rules; a
// Ghostscript text page takes about 300 KB, a 4-up sheet of them four times
// that. A bound of each queue's own let every queue hold such a sheet or
// more at once, and that was most of what a long job of them grew by.
// The first filter keeps four pages of its own in hand as it rewrites
// them, and reading a page from the package takes a fraction of rewriting
// it: one text page waiting for it is enough, and the three that 1 MiB let
// wait were a megabyte more at the peak of a long job, for no time gained.
// The later queues wait for the package writer, which holds up to 2 MB of
// its own for its compressing threads: 1 MiB more in front of it kept a
// 1,000-page job of 4-up sheets with watermarks (about 110 KB each) 0.9 MB
// larger, and a poster of text pages 0.6 MB, than 256 KiB, for no time
// gained on any input of the benchmark; a sheet larger than the bound still
// passes alone.
constexpr size_t kFirstQueueBytes = size_t(256) << 10;
constexpr size_t kLaterQueuesBytes = size_t(256) << 10;

// A queue that remembers whether its reader took the end of the parts, so
// that a filter that ends while parts still wait for it is noticed even
// when its producer had nothing more to send.
class WatchedQueue final : public PartQueue {
 public:
  explicit WatchedQueue(std::shared_ptr<PartQueue> inner) : inner_(std::move(inner)) {}
  HRESULT Push(IUnknown* part) override { return inner_->Push(part); }
  HRESULT WaitForRoom() override { return inner_->WaitForRoom(); }
  void Close() override { inner_->Close(); }
  HRESULT Pop(IUnknown** part) override {
    HRESULT hr = inner_->Pop(part);
    if (hr == S_OK && !*part) sawEnd_ = true;
    return hr;
  }
  void EndReader() override { inner_->EndReader(); }
  void Shutdown(HRESULT reason) override { inner_->Shutdown(reason); }
  bool IsShutDown(HRESULT* reason) const override { return inner_->IsShutDown(reason); }
  bool SawEnd() const { return sawEnd_; }

 private:
  std::shared_ptr<PartQueue> inner_;
  std::atomic<bool> sawEnd_{false};
};

typedef HRESULT(WINAPI* DllGetClassObjectFn)(REFCLSID, REFIID, void**);

bool LoadFilter(const FilterEntry& entry, const std::u16string& modulePath, ComPtr<IPrintPipelineFilter>* filter,
                std::string* error) {
  std::string module = Narrow(entry.dll);
  HMODULE library = LoadLibraryW(modulePath.c_str());
  // A module the driver's folder does not hold is looked for where the
  // loader looks for modules; one it holds but cannot load is an error.
  if (!library && GetLastError() == ERROR_MOD_NOT_FOUND && modulePath != entry.dll)
    library = LoadLibraryW(entry.dll.c_str());
  if (!library) {
    *error = "cannot load module " + module + ": " + DescribeHresult(HRESULT_FROM_WIN32(GetLastError()));
    return false;
  }
  // The module stays loaded for the life of the process: filters keep no
  // count that would tell when their code may go.
  auto entryPoint = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(library, "DllGetClassObject"));
  if (!entryPoint) {
    *error = "module " + module + " has no DllGetClassObject";
    return false;
  }
  void* made = nullptr;
  HRESULT hr = entryPoint(entry.clsid, IID_IPrintPipelineFilter, &made);
  if (SUCCEEDED(hr)) filter->Attach(static_cast<IPrintPipelineFilter*>(made));
  if (FAILED(hr) || !*filter) {
    if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
    *error = "module " + module + " gives no pipeline filter for its class ID: " + DescribeHresult(hr);
    return false;
  }
  return true;
}

}  // namespace

struct JobOpening::Opened {
  std::mutex mutex;
  std::condition_variable named;  // the filters are named, or no job will come
  bool filtersNamed = false, abandoned = false;
  std::vector<FilterEntry> filters;
  std::vector<std::u16string> modulePaths;
  std::thread thread;
  std::exception_ptr thrown;

  // Made on the opening's thread, read once it is joined.
  std::unique_ptr<XpsPackageReader> reader;
  std::unique_ptr<XpsPackageWriter> writer;
  HRESULT readerResult = S_OK, writerResult = S_OK;
  std::string readerError, writerError;
  // In order, up to the first that cannot be loaded: loadError says why.
  std::vector<ComPtr<IPrintPipelineFilter>> loaded;
  std::string loadError;

  void Run(const std::string& input, const std::string& output) {
    // The filters' class objects are made here, in the process's
    // apartment, as they would be on the job's own thread.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
      readerResult = winplat::pipeline::OpenXpsPackageReader(input, &reader, &readerError);
      if (SUCCEEDED(readerResult))
        writerResult = winplat::pipeline::CreateXpsPackageWriter(output, &writer, &writerError);
      // Nothing is loaded for a job that cannot open its packages: it
      // fails before any filter is asked for.
      if (SUCCEEDED(readerResult) && SUCCEEDED(writerResult) && AwaitFilters()) {
        for (size_t i = 0; i < filters.size(); ++i) {
          ComPtr<IPrintPipelineFilter> filter;
          if (!LoadFilter(filters[i], modulePaths[i], &filter, &loadError)) break;
          loaded.push_back(std::move(filter));
        }
      }
    } catch (...) {
      thrown = std::current_exception();
    }
    CoUninitialize();
  }

  bool AwaitFilters() {
    std::unique_lock lock(mutex);
    named.wait(lock, [this] { return filtersNamed || abandoned; });
    return filtersNamed && !abandoned;
  }

  void Join() {
    {
      std::lock_guard lock(mutex);
      if (!filtersNamed) abandoned = true;
    }
    named.notify_all();
    if (thread.joinable()) thread.join();
  }
};

namespace {

HRESULT AddProperty(IPrintPipelinePropertyBag* bag, const char16_t* name, VARIANT* value) {
  HRESULT hr = bag->AddProperty(name, value);
  VariantClear(value);
  return hr;
}

HRESULT FillPropertyBag(const JobSettings& job, IPrintPipelinePropertyBag* bag) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UI4;
  v.ulVal = job.jobId;
  HRESULT hr = AddProperty(bag, u"PrintJobId", &v);
  if (FAILED(hr)) return hr;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(job.printerName.data(), static_cast<UINT>(job.printerName.size()));
  if (!v.bstrVal) return E_OUTOFMEMORY;
  hr = AddProperty(bag, u"PrinterName", &v);
  if (FAILED(hr)) return hr;
  // The handle is the spooler's: the bag carries it by reference and never
  // closes it; the host closes it after the filters are gone.
  v.vt = VT_BYREF;
  v.byref = job.printerHandle;
  hr = bag->AddProperty(u"PrinterHandle", &v);
  VariantInit(&v);
  if (FAILED(hr)) return hr;
  ComPtr<IPrintReadStreamFactory> factory;
  hr = winplat::pipeline::CreateReadStreamFactory(std::vector<uint8_t>(job.ticket.begin(), job.ticket.end()),
                                                  factory.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  // The variant takes the reference over and AddProperty's clearing of it
  // gives it back.
  v.vt = VT_UNKNOWN;
  v.punkVal = factory.Detach();
  return AddProperty(bag, u"PerUserPrintTicket", &v);
}

// Pages done, on one line of the terminal.
class Progress {
 public:
  explicit Progress(bool on) : on_(on) {}
  ~Progress() {
    if (on_ && shown_) std::fputc('\n', stderr);
  }
  void Page() {
    ++pages_;
    if (!on_) return;
    std::fprintf(stderr, "\rxpspipeline: %ld page%s done", pages_, pages_ == 1 ? "" : "s");
    std::fflush(stderr);
    shown_ = true;
  }

 private:
  const bool on_;
  bool shown_ = false;
  long pages_ = 0;
};

bool IsPage(IUnknown* part) {
  ComPtr<IFixedPage> page;
  return SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(page.ReleaseAndGetAddressOf())));
}

class Job {
 public:
  Job(const JobSettings& settings, JobOpening::Opened* opened)
      : settings_(settings), count_(settings.filters.size()), opened_(opened) {}

  bool Run(std::string* error) {
    std::string why;
    if (FAILED(opened_->readerResult)) return Fail(error, opened_->readerError);
    if (FAILED(opened_->writerResult)) return Fail(error, opened_->writerError);
    std::unique_ptr<XpsPackageReader> reader = std::move(opened_->reader);
    writer_ = std::move(opened_->writer);
    queues_.push_back(
        std::make_shared<WatchedQueue>(winplat::pipeline::CreatePartQueue(kQueueCapacity, kFirstQueueBytes)));
    for (auto& queue : winplat::pipeline::CreatePartQueueChain(count_, kQueueCapacity, kLaterQueuesBytes))
      queues_.push_back(std::make_shared<WatchedQueue>(std::move(queue)));
    At(JobStage::kOpened);

    // From here on every way out goes through Finish: the stop holds this
    // job until Conclude lets it go. A stop that came before is taken now.
    if (settings_.stops)
      settings_.stops->OnStop(
          [this](const std::string& message) { Stop(HRESULT_FROM_WIN32(ERROR_CANCELLED), message); });
    // Prepare says nothing when a stop cut it short.
    if (!Prepare(&why)) return Finish(error, why.empty() ? StopMessage() : why);
    At(JobStage::kReady);
    if (Stopped()) return Finish(error, StopMessage());
    std::thread feeder([&] { Guarded("reading " + settings_.input, [&] { Feed(reader.get()); }); });
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count_; ++i)
      threads.emplace_back([this, i] { Guarded(FilterName(i), [&] { RunFilter(i); }); });
    Guarded("writing " + settings_.output, [&] { Drain(writer_.get()); });
    feeder.join();
    for (auto& t : threads) t.join();
    At(JobStage::kFiltered);
    ReleaseFilters();
    At(JobStage::kReleased);

    std::string message;
    {
      std::lock_guard lock(mutex_);
      if (FAILED(failure_)) message = message_;
    }
    if (message.empty()) {
      // A stop while the package is assembled cancels the assembly; the
      // old output stays as it was.
      HRESULT hr = writer_->Commit();
      std::lock_guard lock(mutex_);
      if (FAILED(hr)) message = FAILED(failure_) ? message_ : writer_->LastError();
    }
    // Not under the lock: a stop being taken at this moment needs it.
    return Finish(error, message);
  }

  ~Job() {
    ReleaseFilters();
    for (auto& c : communicators_) c.Reset();
    for (auto& c : controls_) c.Reset();
    bag_.Reset();
  }

 private:
  void At(JobStage stage) {
    if (settings_.atStage) settings_.atStage(stage);
  }

  bool Stopped() {
    std::lock_guard lock(mutex_);
    return FAILED(failure_);
  }

  std::string StopMessage() {
    std::lock_guard lock(mutex_);
    return message_;
  }

  // A stop must not reach a filter that is being let go: it is taken out
  // of the stop's reach first, under the lock the stop reads it under.
  void ReleaseFilters() {
    {
      std::lock_guard lock(mutex_);
      reachable_.clear();
    }
    filters_.clear();
  }

  static bool Fail(std::string* error, const std::string& message) {
    *error = message;
    return false;
  }

  // Ends the job: stops no longer reach it. Fails with the message unless
  // it is empty.
  bool Finish(std::string* error, const std::string& message) {
    if (settings_.stops) settings_.stops->Conclude();
    if (message.empty()) return true;
    *error = message;
    return false;
  }

  // Runs a thread's work so that nothing thrown leaves the thread: the
  // job fails with a message instead.
  template <class Work>
  void Guarded(const std::string& what, Work work) {
    try {
      work();
    } catch (const std::bad_alloc&) {
      Stop(E_OUTOFMEMORY, what + ": out of memory");
    } catch (const std::exception& e) {
      Stop(E_UNEXPECTED, what + ": " + e.what());
    }
  }

  std::string FilterName(size_t i) const {
    return "filter " + std::to_string(i + 1) + " (" + settings_.filters[i].name + ")";
  }

  // Loads the filters and hands each its communicator, the bag and its
  // control object, before any of them runs.
  bool Prepare(std::string* why) {
    HRESULT hr = winplat::pipeline::CreatePropertyBag(bag_.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = FillPropertyBag(settings_, bag_.Get());
    if (FAILED(hr)) {
      *why = "cannot fill the pipeline's property bag: " + DescribeHresult(hr);
      return false;
    }
    filters_ = std::vector<ComPtr<IPrintPipelineFilter>>(count_);
    ended_.assign(count_, false);
    told_.assign(count_, false);
    communicators_ = std::vector<ComPtr<IInterFilterCommunicator>>(count_);
    controls_ = std::vector<ComPtr<IPrintPipelineManagerControl>>(count_);
    for (size_t i = 0; i < count_; ++i) {
      if (i >= opened_->loaded.size()) {
        *why = FilterName(i) + ": " + opened_->loadError;
        return false;
      }
      filters_[i] = std::move(opened_->loaded[i]);
      if (i == 0) At(JobStage::kLoading);
      if (Stopped()) return false;
    }
    for (size_t i = 0; i < count_; ++i) {
      winplat::pipeline::ManagerCallbacks callbacks;
      callbacks.requestShutdown = [this, i](HRESULT reason) { FilterFailed(i, reason); };
      callbacks.filterFinished = [] {};
      hr = winplat::pipeline::CreateInterFilterCommunicator(queues_[i], queues_[i + 1],
                                                            communicators_[i].ReleaseAndGetAddressOf());
      if (SUCCEEDED(hr))
        hr = winplat::pipeline::CreateManagerControl(std::move(callbacks), controls_[i].ReleaseAndGetAddressOf());
      if (SUCCEEDED(hr)) hr = filters_[i]->InitializeFilter(communicators_[i].Get(), bag_.Get(), controls_[i].Get());
      if (FAILED(hr)) {
        *why = FilterName(i) + " could not be initialised: " + DescribeHresult(hr);
        return false;
      }
      // Only an initialised filter can be told to shut down.
      {
        std::lock_guard lock(mutex_);
        reachable_.push_back(filters_[i]);
      }
      if (i == 0) At(JobStage::kInitialising);
      if (Stopped()) return false;
    }
    return true;
  }

  // The first failure is the job's; everything after it follows from the
  // stop and is not reported. A stop may come from the stop signals' thread
  // at any moment of the job, so it reaches only the filters the job holds
  // out to it, and holds each while it tells it, out of the lock: a filter
  // may call back into the job as it shuts down.
  void Stop(HRESULT reason, const std::string& message) {
    std::vector<ComPtr<IPrintPipelineFilter>> reach;
    {
      std::lock_guard lock(mutex_);
      if (FAILED(failure_)) return;
      failure_ = reason;
      message_ = message;
      reach = reachable_;
    }
    for (auto& f : reach) f->ShutdownOperation();
    for (auto& q : queues_) q->Shutdown(reason);
    if (writer_) writer_->Cancel();
  }

  // Called on the filter's own thread, where its COM error object says
  // why it failed.
  void FilterFailed(size_t i, HRESULT reason) {
    if (!FAILED(reason)) reason = E_FAIL;
    std::string cause = TakeErrorDescription();
    if (reason == HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE) && i + 1 < count_) {
      Stop(reason, FilterName(i) + " could not send on: " + FilterName(i + 1) + " had already ended");
    } else if (!cause.empty()) {
      Stop(reason, FilterName(i) + " stopped the job: " + cause + " [" + DescribeHresult(reason) + "]");
    } else {
      Stop(reason, FilterName(i) + " stopped the job: " + DescribeHresult(reason));
    }
  }

  void RunFilter(size_t i) {
    HRESULT hr = filters_[i]->StartOperation();
    if (FAILED(hr)) {
      FilterFailed(i, hr);
    } else if (!queues_[i]->SawEnd() && !queues_[i]->IsShutDown(nullptr)) {
      Stop(HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE), FilterName(i) + " ended before it had taken every part");
    }
    // Nothing more is read from this filter's input, and nothing more comes
    // out of it, even when it forgot to close its sender.
    queues_[i]->EndReader();
    queues_[i + 1]->Close();
    StopFiltersWaitingOnNoOne(i);
  }

  // A filter that has sent everything may wait for a word from a later
  // filter that the configuration does not hold. Once every filter after
  // it has ended nobody can send that word, so the filter is told to stop
  // waiting; a filter that is done anyway just ends.
  void StopFiltersWaitingOnNoOne(size_t ended) {
    std::vector<size_t> stop;
    {
      std::lock_guard lock(mutex_);
      ended_[ended] = true;
      for (size_t j = count_; j-- > 0;) {
        if (!ended_[j]) {
          if (j + 1 == count_) break;
          if (queues_[j + 1]->SawEnd() && !told_[j]) {
            told_[j] = true;
            stop.push_back(j);
          }
          break;
        }
      }
    }
    for (size_t j : stop) filters_[j]->ShutdownOperation();
  }

  void Feed(XpsPackageReader* reader) {
    for (;;) {
      // The next page is read only once it may go in: read first, it
      // waited in memory beside the full queue.
      if (FAILED(queues_[0]->WaitForRoom())) break;
      ComPtr<IUnknown> part;
      HRESULT hr = reader->NextPart(part.ReleaseAndGetAddressOf());
      if (FAILED(hr)) {
        Stop(hr, settings_.input + ": " + reader->LastError());
        break;
      }
      if (!part) break;
      ComPtr<IFixedDocumentSequence> sequence;
      if (settings_.sequenceEvents && SUCCEEDED(part->QueryInterface(IID_PPV_ARGS(sequence.ReleaseAndGetAddressOf()))))
        settings_.sequenceEvents->Complete(sequence.Get(), settings_.ticket);
      hr = queues_[0]->Push(part.Get());
      // A shut-down queue means the job has failed already; a first filter
      // that has ended is reported when its thread sees what it left.
      if (FAILED(hr)) break;
    }
    queues_[0]->Close();
  }

  void Drain(XpsPackageWriter* writer) {
    Progress progress(settings_.progress);
    for (;;) {
      ComPtr<IUnknown> part;
      if (queues_[count_]->Pop(part.ReleaseAndGetAddressOf()) != S_OK || !part) break;
      bool page = IsPage(part.Get());
      HRESULT hr = writer->AddPart(part.Get());
      if (FAILED(hr)) {
        Stop(hr, settings_.output + ": " + writer->LastError());
        break;
      }
      if (page) progress.Page();
    }
    queues_[count_]->EndReader();
  }

  const JobSettings& settings_;
  const size_t count_;
  JobOpening::Opened* const opened_;
  std::vector<std::shared_ptr<WatchedQueue>> queues_;  // queue i feeds filter i
  ComPtr<IPrintPipelinePropertyBag> bag_;
  std::vector<ComPtr<IPrintPipelineFilter>> filters_;
  std::vector<ComPtr<IPrintPipelineFilter>> reachable_;  // under mutex_: what a stop tells
  std::vector<ComPtr<IInterFilterCommunicator>> communicators_;
  std::vector<ComPtr<IPrintPipelineManagerControl>> controls_;
  std::unique_ptr<XpsPackageWriter> writer_;
  std::vector<bool> ended_, told_;  // per filter: StartOperation returned; told to stop waiting
  std::mutex mutex_;
  HRESULT failure_ = S_OK;
  std::string message_;
};

}  // namespace

JobOpening::JobOpening() = default;

JobOpening::~JobOpening() {
  if (opened_) opened_->Join();
}

void JobOpening::Open(const std::string& input, const std::string& output) {
  opened_ = std::make_unique<Opened>();
  opened_->thread = std::thread([o = opened_.get(), input, output] { o->Run(input, output); });
}

void JobOpening::LoadFilters(const std::vector<FilterEntry>& filters, const std::vector<std::u16string>& modulePaths) {
  if (!opened_) return;
  {
    std::lock_guard lock(opened_->mutex);
    opened_->filters = filters;
    opened_->modulePaths = modulePaths;
    opened_->filtersNamed = true;
  }
  opened_->named.notify_all();
}

JobOpening::Opened* JobOpening::Take() {
  if (!opened_) return nullptr;
  opened_->Join();
  if (opened_->thrown) std::rethrow_exception(std::exchange(opened_->thrown, nullptr));
  return opened_.get();
}

bool RunJob(const JobSettings& job, JobOpening* opening, std::string* error) {
  if (job.filters.empty() || job.filters.size() != job.modulePaths.size()) {
    *error = "no filters to run";
    return false;
  }
  JobOpening::Opened* opened = opening->Take();
  if (!opened) {
    *error = "the job's packages were not opened";
    return false;
  }
  Job run(job, opened);
  return run.Run(error);
}

}  // namespace xpspipeline

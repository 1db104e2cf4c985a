// The finishing and rotation filters run in-process on the platform's real
// pipeline plumbing: an XPS package is fed part by part into the first
// filter, each filter runs on its own thread, and what the last one sends
// is collected (and written as a package for MuPDF). The test stands where
// the preprocess filter would: it publishes the job records in the bag.
#pragma once

#include "job_bag.h"
#include "page_records.h"
#include "xps_pages.h"

#include <job_records.h>

#include <win/comptr.h>
#include <win/errorinfo.h>
#include <win/kernel_handles.h>
#include <win/sync.h>
#include <winplat/pipeline_host.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace chaintest {

namespace fs = std::filesystem;
using xpspages::Box;
using xpspages::FixedPage;
using xpspages::Image;
using xpspages::PageRecord;
using xpspages::PagesPackage;
using xpspages::RecordsOf;
using xpspages::Render;
using xpstest::Quote;
using xpstest::Shell;

inline constexpr LONG kJobId = 4711;

inline std::u16string Key(const char16_t* prefix) {
  std::string id = std::to_string(kJobId);
  return std::u16string(prefix) + std::u16string(id.begin(), id.end());
}

// The records as the preprocess filter keeps them, published in a bag.
struct Records {
  JobProperty job{};
  PagePropertyList pages;
  ComPtr<IPrintPipelinePropertyBag> bag = NewBag();

  Records() { job.completionEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr); }
  ~Records() {
    if (job.completionEvent) CloseHandle(job.completionEvent);
  }
  void Publish(bool jobKey = true, bool pageKey = true) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_UI1;
    v.byref = &job;
    if (jobKey) {
      EXPECT_EQ(bag->AddProperty(Key(JobPropertyKeyPrefix).c_str(), &v), S_OK);
    }
    v.byref = &pages;
    if (pageKey) {
      EXPECT_EQ(bag->AddProperty(Key(PagePropertyKeyPrefix).c_str(), &v), S_OK);
    }
  }
  bool HasKey(const char16_t* prefix) const {
    VARIANT v;
    VariantInit(&v);
    bool there = SUCCEEDED(bag->GetProperty(Key(prefix).c_str(), &v));
    VariantClear(&v);
    return there;
  }
  static ComPtr<IPrintPipelinePropertyBag> NewBag() {
    jobbag::JobBagSettings settings;
    settings.jobId = kJobId;
    return jobbag::NewJobBag(settings);
  }
  // Polled once the filters have all returned; never waits.
  bool Signalled() const { return WaitForSingleObject(job.completionEvent, 0) == WAIT_OBJECT_0; }
};

struct Sent {
  std::string kind, uri, content;
};

struct ChainResult {
  std::vector<Sent> parts;
  std::vector<HRESULT> results;    // StartOperation of each filter
  std::vector<HRESULT> shutdowns;  // RequestShutdown reasons, in order
  std::vector<std::string> reasons;  // the words on the failing filter's error object, in the same order
  int finished = 0;                // FilterFinished calls
  std::vector<std::string> Pages() const {
    std::vector<std::string> uris;
    for (const auto& p : parts)
      if (p.kind == "page") uris.push_back(p.uri);
    return uris;
  }
};

inline Sent Describe(IUnknown* part) {
  Sent s;
  s.uri = xpstest::UriOf(part);
  ComPtr<IUnknown> held(part);
  ComPtr<IFixedPage> page;
  ComPtr<IFixedDocument> doc;
  ComPtr<IFixedDocumentSequence> seq;
  ComPtr<IXpsDocument> xps;
  if (SUCCEEDED(held.As(&page))) {
    s.kind = "page";
    s.content = xpstest::ContentOf(page.Get());
  } else if (SUCCEEDED(held.As(&doc))) {
    s.kind = "document";
  } else if (SUCCEEDED(held.As(&seq))) {
    s.kind = "sequence";
  } else if (SUCCEEDED(held.As(&xps))) {
    s.kind = "xps";
  } else {
    s.kind = "other";
  }
  return s;
}

// Runs `filters` (taken over: each is released at the end) in order over
// the package at `in`; writes what comes out to `out` when it is given.
// `beforeStart` runs after InitializeFilter, before the threads start.
inline ChainResult RunChain(const fs::path& in, std::vector<IPrintPipelineFilter*> filters,
                            IPrintPipelinePropertyBag* bag, const fs::path& out = {},
                            const std::function<void()>& beforeStart = {}) {
  namespace wp = winplat::pipeline;
  std::vector<ComPtr<IPrintPipelineFilter>> held;
  for (IPrintPipelineFilter* f : filters) held.push_back(ComPtr<IPrintPipelineFilter>::Adopt(f));
  ChainResult result;
  std::unique_ptr<wp::XpsPackageReader> reader;
  std::string why;
  EXPECT_EQ(wp::OpenXpsPackageReader(in.string(), &reader, &why), S_OK) << why;
  if (!reader) return result;
  size_t n = filters.size();
  std::vector<std::shared_ptr<wp::PartQueue>> queues;
  for (size_t i = 0; i <= n; ++i) queues.push_back(wp::CreatePartQueue(4));
  std::mutex lock;
  std::atomic<bool> stopped{false};
  auto stop = [&](HRESULT reason) {
    if (stopped.exchange(true)) return;
    for (auto* f : filters) f->ShutdownOperation();
    for (auto& q : queues) q->Shutdown(reason);
  };
  std::vector<ComPtr<IInterFilterCommunicator>> comms(n);
  std::vector<ComPtr<IPrintPipelineManagerControl>> controls(n);
  for (size_t i = 0; i < n; ++i) {
    wp::ManagerCallbacks callbacks;
    callbacks.requestShutdown = [&](HRESULT reason) {
      // Called on the failing filter's thread, whose error object says why.
      std::string words;
      ComPtr<IErrorInfo> info;
      if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info) {
        BSTR text = nullptr;
        if (SUCCEEDED(info->GetDescription(&text)) && text)
          for (UINT k = 0; k < SysStringLen(text); ++k) words += static_cast<char>(text[k] < 0x80 ? text[k] : '?');
        SysFreeString(text);
      }
      {
        std::lock_guard hold(lock);
        result.shutdowns.push_back(reason);
        result.reasons.push_back(words);
      }
      stop(reason);
    };
    callbacks.filterFinished = [&] {
      std::lock_guard hold(lock);
      ++result.finished;
    };
    EXPECT_EQ(wp::CreateInterFilterCommunicator(queues[i], queues[i + 1], comms[i].ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(wp::CreateManagerControl(std::move(callbacks), controls[i].ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(filters[i]->InitializeFilter(comms[i].Get(), bag, controls[i].Get()), S_OK);
  }
  if (beforeStart) beforeStart();
  result.results.assign(n, S_OK);
  std::thread feeder([&] {
    for (;;) {
      ComPtr<IUnknown> part;
      if (FAILED(reader->NextPart(part.ReleaseAndGetAddressOf())) || !part) break;
      if (FAILED(queues[0]->Push(part.Get()))) break;
    }
    queues[0]->Close();
  });
  std::vector<std::thread> threads;
  for (size_t i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      result.results[i] = filters[i]->StartOperation();
      queues[i]->EndReader();
      queues[i + 1]->Close();
    });
  }
  std::unique_ptr<wp::XpsPackageWriter> writer;
  if (!out.empty()) {
    EXPECT_EQ(wp::CreateXpsPackageWriter(out.string(), &writer, &why), S_OK) << why;
  }
  for (;;) {
    ComPtr<IUnknown> part;
    if (queues[n]->Pop(part.ReleaseAndGetAddressOf()) != S_OK || !part) break;
    result.parts.push_back(Describe(part.Get()));
    if (writer) {
      EXPECT_EQ(writer->AddPart(part.Get()), S_OK) << writer->LastError();
    }
  }
  queues[n]->EndReader();
  feeder.join();
  for (auto& t : threads) t.join();
  if (writer && !stopped) {
    EXPECT_EQ(writer->Commit(), S_OK) << writer->LastError();
  }
  return result;
}

}  // namespace chaintest

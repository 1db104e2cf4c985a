#include "page_window.h"

#include <win/com.h>

#include <new>
#include <system_error>

// Measured on 100 and 1,000 pages of Ghostscript text and of glyphs on a
// 15-processor machine: two threads take text pages from 1.85x the floor
// to 1.2x; a third gained little more and held more pages at once, and
// four lost to the compressors and the later filters, which then wait for
// processors of their own.
int PageWindow::WorkersFor(unsigned processors) {
  if (processors >= 4) return 2;
  return processors >= 2 ? 1 : 0;
}

PageWindow::PageWindow(int workers) : workers_(workers > 0 ? workers : 0), capacity_(workers_ + 2) {}

PageWindow::~PageWindow() { Close(); }

bool PageWindow::Full() const {
  std::lock_guard lock(mutex_);
  return entries_.size() >= static_cast<size_t>(capacity_);
}

bool PageWindow::Empty() const {
  std::lock_guard lock(mutex_);
  return entries_.empty();
}

void PageWindow::Start() {
  started_ = true;
  try {
    for (int i = 0; i < workers_; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // The threads that did start are enough; with none, pages are
    // rewritten on the caller's thread.
  } catch (const std::bad_alloc&) {
  }
}

HRESULT PageWindow::Submit(std::unique_ptr<PageRewrite> work, bool rewrite) {
  auto entry = std::unique_ptr<Entry>(new (std::nothrow) Entry);
  if (!entry) return E_OUTOFMEMORY;
  if (rewrite && workers_ > 0 && !started_) Start();
  bool here = rewrite && threads_.empty();
  if (here) RunPageRewrite(*work);
  entry->work = std::move(work);
  entry->started = entry->done = !rewrite || here;
  try {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (!here && rewrite) pending_.notify_one();
  return S_OK;
}

std::unique_ptr<PageRewrite> PageWindow::TakeOldest(bool wait) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (interrupted_ || entries_.empty()) return nullptr;
    if (entries_.front()->done) {
      std::unique_ptr<PageRewrite> work = std::move(entries_.front()->work);
      entries_.pop_front();
      return work;
    }
    if (!wait) return nullptr;
    finished_.wait(lock);
  }
}

void PageWindow::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  finished_.notify_all();
}

void PageWindow::Close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  pending_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  std::lock_guard lock(mutex_);
  entries_.clear();
  closing_ = false;
  started_ = false;
}

PageWindow::Entry* PageWindow::NextToRewrite() {
  for (auto& entry : entries_)
    if (!entry->started) return entry.get();
  return nullptr;
}

void PageWindow::Work() {
  // The SAX reader a rewrite creates needs the thread in an apartment.
  bool joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  for (;;) {
    Entry* entry = nullptr;
    {
      std::unique_lock lock(mutex_);
      pending_.wait(lock, [&] { return closing_ || (entry = NextToRewrite()) != nullptr; });
      if (closing_) break;
      entry->started = true;
    }
    RunPageRewrite(*entry->work);
    {
      std::lock_guard lock(mutex_);
      entry->done = true;
    }
    finished_.notify_all();
  }
  if (joined) CoUninitialize();
}

// Pages rewritten side by side on a few threads of the filter's own and
// handed back strictly in the order they were handed over. At most
// Capacity() pages are held at once: those being rewritten and those done
// and waiting for an older one, so memory stays flat however long the job.
#pragma once

#include "page_rewrite.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PageWindow {
 public:
  // How many threads rewrite pages for a machine of `processors`: the
  // package reader, the later filters and the compressing writer run
  // beside them, so the filter takes only part of the machine.
  static int WorkersFor(unsigned processors);

  // With no workers every page is rewritten on the thread that hands it
  // over, before Submit returns.
  explicit PageWindow(int workers);
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;
  ~PageWindow();

  int Capacity() const { return capacity_; }
  bool Full() const;
  bool Empty() const;
  // Hands the page over; it is dropped unrewritten when `rewrite` is
  // false (its result already says why it failed). The threads start at
  // the first page.
  HRESULT Submit(std::unique_ptr<PageRewrite> work, bool rewrite = true);
  // The oldest page once its rewrite has ended: null when none is held,
  // when `wait` is false and it is not done yet, or once Interrupt was
  // called.
  std::unique_ptr<PageRewrite> TakeOldest(bool wait);
  // Makes every wait in TakeOldest end, now and later; callable from any
  // thread.
  void Interrupt();
  // Drops every page held, after the rewrites under way have ended, and
  // ends the threads.
  void Close();

 private:
  struct Entry {
    std::unique_ptr<PageRewrite> work;
    bool started = false;
    bool done = false;
  };

  void Start();
  void Work();
  Entry* NextToRewrite();

  const int workers_;
  const int capacity_;
  mutable std::mutex mutex_;
  std::condition_variable pending_;   // a page to rewrite, or the end
  std::condition_variable finished_;  // a rewrite ended, or an interruption
  std::deque<std::unique_ptr<Entry>> entries_;
  std::vector<std::thread> threads_;
  bool started_ = false;
  bool closing_ = false;
  bool interrupted_ = false;
};

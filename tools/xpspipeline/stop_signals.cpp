#include "stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace xpspipeline {
namespace {

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  // The host's own word that the watch can end.
  sigaddset(&set, SIGUSR2);
  return set;
}

const char* NameOf(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP"; }

}  // namespace

StopSignals::StopSignals() {
  sigset_t set = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  ended_.notify_all();
  pthread_kill(watcher_.native_handle(), SIGUSR2);
  watcher_.join();
  if (grace_.joinable()) grace_.join();
  // The signals stay blocked: one arriving now, as the host leaves, must
  // not kill it on the way out.
}

void StopSignals::OnStop(std::function<void(const std::string& why)> stop) {
  std::string why;
  {
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    if (!stopped_ || !stop_) return;
    why = why_;
  }
  stop_(why);
}

void StopSignals::OnForcedExit(std::function<void()> cleanUp) {
  std::lock_guard lock(mutex_);
  cleanUp_ = std::move(cleanUp);
}

void StopSignals::Conclude() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return !calling_; });
  if (forcing_) {
    // The host is leaving with the stop's message; the job's own words
    // would be a second line.
    lock.unlock();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  concluded_ = true;
  stop_ = nullptr;
  ended_.notify_all();
}

bool StopSignals::Stopped(std::string* why) const {
  std::lock_guard lock(mutex_);
  if (why && stopped_) *why = why_;
  return stopped_;
}

void StopSignals::AwaitStop() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return (stopped_ && !calling_) || done_ || concluded_; });
}

void StopSignals::Watch() {
  sigset_t set = WatchedSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    std::function<void(const std::string&)> stop;
    std::string why;
    bool again = false;
    {
      std::lock_guard lock(mutex_);
      if (done_) return;
      if (signal == SIGUSR2 || concluded_) continue;
      again = stopped_;
      if (!again) {
        stopped_ = true;
        why_ = std::string("the job was stopped (") + NameOf(signal) + ")";
        stop = stop_;
        calling_ = static_cast<bool>(stop);
        grace_ = std::thread([this] { AwaitEnd(); });
      }
      why = why_;
    }
    ended_.notify_all();
    // A second stop: the user will not wait for the first.
    if (again) ForceExit(why + "; stopped again");
    if (!stop) continue;
    stop(why);
    {
      std::lock_guard lock(mutex_);
      calling_ = false;
    }
    ended_.notify_all();
  }
}

void StopSignals::AwaitEnd() {
  std::unique_lock lock(mutex_);
  if (ended_.wait_for(lock, std::chrono::seconds(kGraceSeconds), [this] { return done_ || concluded_; })) return;
  std::string why = why_ + "; a filter did not stop in time";
  lock.unlock();
  ForceExit(why);
}

void StopSignals::ForceExit(const std::string& why) {
  std::function<void()> cleanUp;
  {
    std::lock_guard lock(mutex_);
    if (concluded_) return;
    forcing_ = true;
    cleanUp = cleanUp_;
  }
  if (cleanUp) cleanUp();
  std::fprintf(stderr, "xpspipeline: %s\n", why.c_str());
  std::fflush(stderr);
  // Nothing the job made has a name yet, so leaving now leaves nothing.
  _exit(1);
}

}  // namespace xpspipeline

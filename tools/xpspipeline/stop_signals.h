// The stop signals (SIGINT, SIGTERM, SIGHUP) for the whole life of the
// host: blocked in every thread and taken by a watch thread of their own,
// so that no signal ever kills the host with its default action, whatever
// the job is doing at that moment.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace xpspipeline {

class StopSignals {
 public:
  // Must be made before any other thread starts, so that every thread
  // inherits the blocked signals.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // What a stop does to the running job. Called at once when a stop came
  // before.
  void OnStop(std::function<void(const std::string& why)> stop);
  // The job's outcome is settled: a stop from now on changes nothing and
  // forces no exit, and what OnStop gave is no longer called (a call under
  // way is waited for, so the job may go once this returns). When a
  // forced exit is already under way this never returns.
  void Conclude();
  // What is done before the host leaves at once: when a second stop
  // arrives, or when the job has not ended `graceSeconds` after the first.
  void OnForcedExit(std::function<void()> cleanUp);
  // Whether a stop came, and its message.
  bool Stopped(std::string* why) const;
  // Until a stop has come and the job has been told of it (when it had
  // said what a stop does), or the host is leaving.
  void AwaitStop();

  static constexpr int kGraceSeconds = 10;

 private:
  void Watch();
  void AwaitEnd();
  void ForceExit(const std::string& why);

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::function<void(const std::string&)> stop_;
  std::function<void()> cleanUp_;
  std::string why_;
  bool stopped_ = false;
  bool calling_ = false;    // the watch is in the job's stop
  bool concluded_ = false;  // Conclude came first
  bool forcing_ = false;    // ForceExit came first
  bool done_ = false;
  std::thread watcher_, grace_;
};

}  // namespace xpspipeline

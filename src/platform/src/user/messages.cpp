// Message queues, one per thread: posted messages, messages sent from other
// threads, WM_QUIT, and the generated WM_PAINT and WM_TIMER, which come only
// when nothing is posted. A thread that waits for a message first runs its
// idle work (the host's input script), then sleeps until a message is posted
// or a timer is due.
#include "user/messages.h"

#include "user/wm.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <vector>

namespace winplat::user {

namespace {

using Clock = std::chrono::steady_clock;

// A message on its way to another thread, held by both sender and receiver so that it outlives
// whichever finishes first. result and done are guarded by the receiving queue's mutex.
struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT interval;
  TIMERPROC proc;
  // On the steady clock, so changing the system time does not shift timers.
  Clock::time_point due;
};

// The mutex guards what other threads reach: posted, sent and the results in them. input, last,
// inSend and idle are used by the owning thread through Mine.
struct Queue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  // WM_QUIT is a flag instead of a posted entry, which lets Take hold it back until no posted
  // message matches.
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 1;
  ThreadInput input;
  // The last message Take returned, for GetMessagePos and GetMessageTime.
  MSG last{};
  int inSend = 0;
  std::function<bool()> idle;
};

std::mutex& QueuesLock() {
  static auto* m = new std::mutex;
  return *m;
}

std::map<std::thread::id, std::shared_ptr<Queue>>& Queues() {
  static auto* q = new std::map<std::thread::id, std::shared_ptr<Queue>>;
  return *q;
}

// Creates the queue on first use, so a message can be posted to a thread that has not yet asked
// for one.
std::shared_ptr<Queue> QueueOf(std::thread::id thread) {
  std::lock_guard lock(QueuesLock());
  auto& q = Queues()[thread];
  if (!q) q = std::make_shared<Queue>();
  return q;
}

Queue& Mine() {
  // Cached per thread, so QueuesLock is taken only on the first call.
  thread_local std::shared_ptr<Queue> mine = QueueOf(std::this_thread::get_id());
  return *mine;
}

// Milliseconds cut to 32 bits, so the value wraps after about 49.7 days.
DWORD Now() {
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// Runs the messages other threads sent to this one.
void ServeSent(Queue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      // The lock covers only the removal. The window procedure runs without it, since it may post
      // or send messages that need the same queue.
      std::lock_guard lock(q.m);
      if (q.sent.empty()) return;
      s = q.sent.front();
      q.sent.pop_front();
    }
    q.inSend++;
    LRESULT r = Deliver(s->hwnd, s->msg, s->wParam, s->lParam);
    q.inSend--;
    auto w = FindQuiet(s->hwnd);
    std::shared_ptr<Queue> sender;
    {
      std::lock_guard lock(q.m);
      s->result = r;
      s->done = true;
    }
    // Wake every queue: the sender is waiting on its own.
    std::lock_guard lock(QueuesLock());
    for (auto& [t, other] : Queues()) other->cv.notify_all();
  }
}

// A window filter also accepts messages for its children. A range of 0 to 0 accepts all messages;
// otherwise both ends are included.
bool InFilter(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Runs when a message is removed, not when it is posted, so GetKeyState agrees with the messages
// the program has already seen. Mouse messages carry the state of both buttons, so each one sets
// both afresh.
void TrackKeys(Queue& q, const MSG& m) {
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) q.input.keys[m.wParam & 0xFF] |= 0x80;
  if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) q.input.keys[m.wParam & 0xFF] &= ~0x80;
  if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
    q.input.keys[VK_LBUTTON] = (m.wParam & MK_LBUTTON) ? 0x80 : 0;
    q.input.keys[VK_RBUTTON] = (m.wParam & MK_RBUTTON) ? 0x80 : 0;
  }
}

// One message for GetMessage or PeekMessage, or false when none is waiting.
bool Take(Queue& q, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  ServeSent(q);
  {
    std::unique_lock lock(q.m);
    for (auto it = q.posted.begin(); it != q.posted.end();) {
      if (it->hwnd == kRawInput) {
        MSG raw = *it;
        bool taken;
        {
          // Finding the window sends messages (WM_NCHITTEST, WM_SETCURSOR):
          // the queue is let go meanwhile.
          lock.unlock();
          taken = ResolveRawInput(&raw);
          lock.lock();
        }
        // The queue may have changed while unlocked, which makes the old iterator invalid, so the
        // raw entry is searched for again. If it is gone, the search of posted messages ends.
        it = std::find_if(q.posted.begin(), q.posted.end(), [](const MSG& m) { return m.hwnd == kRawInput; });
        if (it == q.posted.end()) break;
        if (!taken) {
          it = q.posted.erase(it);
          continue;
        }
        *it = raw;
      }
      if (!InFilter(*it, hwnd, lo, hi)) {
        ++it;
        continue;
      }
      *out = *it;
      if (remove) q.posted.erase(it);
      if (remove) TrackKeys(q, *out);
      q.last = *out;
      return true;
    }
    if (q.quit && (lo == 0 && hi == 0 ? true : (WM_QUIT >= lo && WM_QUIT <= hi))) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, Now(), q.input.cursorPos};
      if (remove) q.quit = false;
      return true;
    }
  }
  if (lo == 0 && hi == 0 ? true : (WM_PAINT >= lo && WM_PAINT <= hi)) {
    HWND paint = NextToPaint(std::this_thread::get_id());
    // Nothing is removed for WM_PAINT: it comes back until the window no longer needs painting.
    if (paint && (!hwnd || paint == hwnd || IsChild(hwnd, paint))) {
      *out = MSG{paint, WM_PAINT, 0, 0, Now(), q.input.cursorPos};
      return true;
    }
  }
  if (lo == 0 && hi == 0 ? true : (WM_TIMER >= lo && WM_TIMER <= hi)) {
    std::lock_guard lock(q.m);
    auto now = Clock::now();
    for (Timer& t : q.timers) {
      if (t.due > now || (hwnd && t.hwnd != hwnd)) continue;
      *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), Now(), q.input.cursorPos};
      // Counted from now and not from the old due time, so missed ticks merge. A 100 ms timer
      // taken 350 ms late gives one WM_TIMER, and the next follows 100 ms later.
      if (remove) t.due = now + std::chrono::milliseconds(t.interval);
      return true;
    }
  }
  return false;
}

// Sleeps until notified or until the earliest timer is due. It may also wake for no reason, so
// GetMessageW calls Take again after it.
void Wait(Queue& q) {
  std::unique_lock lock(q.m);
  // Checked under the same mutex that senders hold while adding, so a message added just before
  // the sleep is not missed.
  if (!q.posted.empty() || !q.sent.empty() || q.quit) return;
  auto until = Clock::time_point::max();
  for (const Timer& t : q.timers) until = std::min(until, t.due);
  if (until == Clock::time_point::max())
    q.cv.wait(lock);
  else
    q.cv.wait_until(lock, until);
}

}  // namespace

ThreadInput& Input() { return Mine().input; }

void SetIdleWork(std::function<bool()> work) { Mine().idle = std::move(work); }

bool PostTo(std::thread::id thread, const MSG& msg) {
  auto q = QueueOf(thread);
  {
    std::lock_guard lock(q->m);
    q->posted.push_back(msg);
  }
  q->cv.notify_all();
  return true;
}

// Stamps the message with the calling thread's cursor position, whichever thread owns the window.
bool PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindQuiet(hwnd);
  if (!w) return false;
  POINT pt = Mine().input.cursorPos;
  return PostTo(w->thread, MSG{hwnd, msg, wParam, lParam, Now(), pt});
}

// Looks at posted and sent messages only; timers, pending paints and a quit request do not count.
bool QueueEmpty() {
  Queue& q = Mine();
  std::lock_guard lock(q.m);
  return q.posted.empty() && q.sent.empty();
}

bool TimersPending() {
  Queue& q = Mine();
  std::lock_guard lock(q.m);
  return !q.timers.empty();
}

// Also drops the window's posted messages, so none is dispatched to it later. Only the calling
// thread's queue is searched.
void DropTimers(HWND hwnd) {
  Queue& q = Mine();
  std::lock_guard lock(q.m);
  std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
  std::erase_if(q.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
}

// Calls the window procedure directly on the window's own thread; from another thread it queues
// the message and waits for the result. Returns 0 for a window that is gone.
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindQuiet(hwnd);
  if (!w || w->state == WindowState::kGone) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->thread == std::this_thread::get_id()) {
    WNDPROC proc;
    {
      std::lock_guard lock(UserLock());
      // Only the pointer is read under UserLock. The procedure itself runs unlocked, as it may
      // take long or wait for another thread that needs the lock.
      proc = w->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
  }
  auto target = QueueOf(w->thread);
  auto s = std::make_shared<SentMessage>(SentMessage{hwnd, msg, wParam, lParam});
  {
    std::lock_guard lock(target->m);
    target->sent.push_back(s);
  }
  target->cv.notify_all();
  Queue& mine = Mine();
  for (;;) {
    // Messages sent to this thread are served during the wait, so a receiver that sends one back
    // while handling ours gets its answer.
    ServeSent(mine);
    std::unique_lock lock(mine.m);
    {
      std::lock_guard tl(target->m);
      if (s->done) return s->result;
    }
    // The wait ends after 50 ms at the latest, so a missed wake-up costs little and a window
    // destroyed meanwhile is noticed below.
    mine.cv.wait_for(lock, std::chrono::milliseconds(50));
    std::lock_guard tl(target->m);
    if (s->done) return s->result;
    if (!FindQuiet(hwnd)) return 0;
  }
}

}  // namespace winplat::user

using namespace winplat::user;

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    // Handles are collected first, because the procedures called afterwards may create or destroy
    // windows and so change the map. Deliver skips those that have gone.
    std::vector<HWND> top;
    {
      std::lock_guard lock(UserLock());
      for (auto& [h, w] : Windows())
        if (!w->parent) top.push_back(h);
    }
    for (HWND h : top) Deliver(h, Msg, wParam, lParam);
    return 0;
  }
  if (!Find(hWnd)) return 0;
  return Deliver(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A message without a window goes to the calling thread's queue; DispatchMessageW drops it, so
  // the loop has to handle it itself.
  if (!hWnd) return PostTo(std::this_thread::get_id(), MSG{nullptr, Msg, wParam, lParam, Now(), {}});
  auto w = Find(hWnd);
  if (!w) return FALSE;
  return PostTo(w->thread, MSG{hWnd, Msg, wParam, lParam, Now(), Mine().input.cursorPos});
}

void WINAPI PostQuitMessage(int nExitCode) {
  Queue& q = Mine();
  {
    std::lock_guard lock(q.m);
    q.quit = true;
    q.quitCode = nExitCode;
  }
  q.cv.notify_all();
}

// Returns 0 for WM_QUIT, -1 for a bad argument and 1 otherwise, so a loop must test for more than
// zero to stop on errors.
BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_NOACCESS);
    return -1;
  }
  if (hWnd && !Find(hWnd)) return -1;
  Queue& q = Mine();
  for (;;) {
    if (Take(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) return lpMsg->message != WM_QUIT;
    // Idle work that returns true may have posted something, so the queue is tried again before
    // sleeping.
    if (q.idle && q.idle()) continue;
    Wait(q);
  }
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return FALSE;
  return Take(Mine(), lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg & PM_REMOVE);
}

BOOL WINAPI WaitMessage(void) {
  Wait(Mine());
  return TRUE;
}

// A count and not a flag, since a procedure serving one sent message can be made to serve another
// inside it.
BOOL WINAPI InSendMessage(void) { return Mine().inSend > 0; }

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  // A timer with a callback carries it in lParam and bypasses the window procedure, so it works
  // without a window too.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, Now());
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  if (!Find(lpMsg->hwnd)) return 0;
  if (lpMsg->message == WM_PAINT) return DeliverPaint(lpMsg->hwnd);
  return Deliver(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

namespace {

WCHAR CharOfKey(UINT vk, bool shift) {
  // Letter key codes equal the capitals, and adding 32 gives the small letter: 0x41 'A' becomes
  // 0x61 'a'.
  if (vk >= 'A' && vk <= 'Z') return static_cast<WCHAR>(shift ? vk : vk + 32);
  // Shifted digits fall through to 0, so they produce no character message.
  if (vk >= '0' && vk <= '9' && !shift) return static_cast<WCHAR>(vk);
  switch (vk) {
    case VK_SPACE:
      return u' ';
    case VK_RETURN:
      return u'\r';
    case VK_BACK:
      return u'\b';
    case VK_TAB:
      return u'\t';
    case VK_ESCAPE:
      return 0x1B;
  }
  return 0;
}

}  // namespace

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
  Queue& q = Mine();
  // The key table is already up to date here, because Take records a key when its message is
  // removed.
  bool ctrl = q.input.keys[VK_CONTROL] & 0x80;
  // F1 asks for help whichever window has the focus, a control that
  // handles its own keys as well: the window gets WM_KEYF1 next.
  if (lpMsg->message == WM_KEYDOWN && lpMsg->wParam == VK_F1 && !ctrl) {
    std::lock_guard lock(q.m);
    q.posted.push_front(MSG{lpMsg->hwnd, WM_KEYF1, 0, 0, lpMsg->time, lpMsg->pt});
    return TRUE;
  }
  WCHAR c = CharOfKey(static_cast<UINT>(lpMsg->wParam), q.input.keys[VK_SHIFT] & 0x80);
  if (!c || ctrl) return FALSE;
  UINT msg = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  std::lock_guard lock(q.m);
  // Put at the front so the character follows its own key press, ahead of keys already waiting.
  // Typing A then B quickly gives key A, char a, key B, char b.
  q.posted.push_front(MSG{lpMsg->hwnd, msg, c, lpMsg->lParam, lpMsg->time, lpMsg->pt});
  return TRUE;
}

DWORD WINAPI GetMessagePos(void) {
  POINT p = Mine().last.pt;
  // Each coordinate keeps its low 16 bits: x = -5 becomes 0xFFFB and has to be read back as a
  // signed short.
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

LONG WINAPI GetMessageTime(void) { return static_cast<LONG>(Mine().last.time); }

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  if (hWnd && !Find(hWnd)) return 0;
  Queue& q = Mine();
  std::lock_guard lock(q.m);
  // Shorter intervals are raised to 10 ms, so a timer of 0 does not come due at every call.
  uElapse = std::max<UINT>(uElapse, 10);
  // Without a window the id passed in is ignored and a fresh one is returned, which the caller
  // needs for KillTimer.
  if (!hWnd) nIDEvent = q.nextTimerId++;
  for (Timer& t : q.timers)
    if (t.hwnd == hWnd && t.id == nIDEvent) {
      // Setting a timer that exists restarts it with the new interval and callback instead of
      // adding a second.
      t.interval = uElapse;
      t.proc = lpTimerFunc;
      t.due = Clock::now() + std::chrono::milliseconds(uElapse);
      return nIDEvent ? nIDEvent : 1;
    }
  q.timers.push_back(Timer{hWnd, nIDEvent, uElapse, lpTimerFunc, Clock::now() + std::chrono::milliseconds(uElapse)});
  // 0 means failure, so a timer whose id is 0 reports 1 instead.
  return nIDEvent ? nIDEvent : 1;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  Queue& q = Mine();
  std::lock_guard lock(q.m);
  auto n = std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
  // WM_TIMER messages already posted for this timer are removed as well, so none arrives after the
  // call.
  std::erase_if(q.posted,
                [&](const MSG& m) { return m.hwnd == hWnd && m.message == WM_TIMER && m.wParam == uIDEvent; });
  if (!n) SetLastError(ERROR_INVALID_PARAMETER);
  return n ? TRUE : FALSE;
}

/*
 * Holds queues of prepared answers for message boxes and menus, and a record of the boxes shown.
 * Answers are taken oldest first, each used once, and an empty queue gives nullopt so that the
 * caller can tell "nothing arranged" from an answer of 0. All access happens under UserLock.
 */
#include "user/answers.h"

#include "user/wm.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace winplat::user {

namespace {

struct Answers {
  std::deque<int> boxes;
  std::deque<UINT> menus;
  std::vector<MessageBoxRecord> shown;
};

Answers& All() {
  static auto* a = new Answers;
  return *a;
}

}  // namespace

void ArrangeMessageBoxAnswer(int id) {
  std::lock_guard lock(UserLock());
  All().boxes.push_back(id);
}

std::optional<int> TakeMessageBoxAnswer() {
  std::lock_guard lock(UserLock());
  if (All().boxes.empty()) return std::nullopt;
  int id = All().boxes.front();
  All().boxes.pop_front();
  return id;
}

void RecordMessageBox(const MessageBoxRecord& record) {
  std::lock_guard lock(UserLock());
  All().shown.push_back(record);
}

std::vector<MessageBoxRecord> MessageBoxesShown() {
  std::lock_guard lock(UserLock());
  return All().shown;
}

void ArrangeMenuPick(UINT id) {
  std::lock_guard lock(UserLock());
  All().menus.push_back(id);
}

std::optional<UINT> TakeMenuPick() {
  std::lock_guard lock(UserLock());
  if (All().menus.empty()) return std::nullopt;
  UINT id = All().menus.front();
  All().menus.pop_front();
  return id;
}

void ClearAnswers() {
  std::lock_guard lock(UserLock());
  // Drops the record of shown boxes as well as both queues.
  All() = Answers{};
}

}  // namespace winplat::user

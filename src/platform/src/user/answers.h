// Answers the host arranges for boxes that wait for a person: the button
// the next message box is to be closed with, the item the next popup menu
// is to pick, and what each box asked.
#pragma once

#include <win/user.h>

#include <optional>
#include <string>
#include <vector>

namespace winplat::user {

struct MessageBoxRecord {
  std::u16string text;
  std::u16string caption;
  UINT type;
  int result;
};

void ArrangeMessageBoxAnswer(int id);
std::optional<int> TakeMessageBoxAnswer();
void RecordMessageBox(const MessageBoxRecord& record);
std::vector<MessageBoxRecord> MessageBoxesShown();

// 0 closes the menu without a choice.
void ArrangeMenuPick(UINT id);
std::optional<UINT> TakeMenuPick();

void ClearAnswers();

}  // namespace winplat::user

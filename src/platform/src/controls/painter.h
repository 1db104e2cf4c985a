// The classic look of the controls, drawn from their state: the controls
// say what they are (pushed, checked, focused, disabled), these draw it.
#pragma once

#include <win/user.h>

#include <string>

namespace winplat::controls {

struct ButtonLook {
  bool pushed = false;
  bool isDefault = false;
  bool focused = false;
  bool disabled = false;
};

void PaintPushButton(HDC dc, RECT r, const ButtonLook& look, const std::u16string& text, HFONT font);
// The 13 x 13 box of a check box, or the round mark of a radio button.
void PaintCheckMark(HDC dc, RECT box, UINT check, bool radio, bool disabled, bool pushed);
// Text in the control's font, greyed in the classic embossed way when
// disabled; returns the rectangle the text took.
RECT PaintLabel(HDC dc, RECT r, const std::u16string& text, HFONT font, UINT format, bool disabled);
void PaintFocus(HDC dc, RECT r);
enum class Arrow { kUp, kDown, kLeft, kRight };
// A raised square button with an arrow, sunken while pushed.
void PaintArrowButton(HDC dc, RECT r, Arrow arrow, bool pushed, bool disabled);
void PaintArrow(HDC dc, RECT r, Arrow arrow, bool disabled);

}  // namespace winplat::controls

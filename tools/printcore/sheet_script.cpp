#include "sheet_script.h"

#include <win/prsht.h>
#include <win/user.h>
#include <winplat/ui_host.h>

#include <host_text.h>

#include <cstdio>
#include <map>
#include <sstream>

namespace printcore {

namespace {

using printhost::Utf16;

bool Number(const std::string& text, int* out) {
  try {
    size_t used = 0;
    int v = std::stoi(text, &used, 0);
    if (used != text.size()) return false;
    *out = v;
    return true;
  } catch (...) {
    return false;
  }
}

const std::map<std::string, UINT>& Keys() {
  static const std::map<std::string, UINT> keys = {
      {"tab", VK_TAB},   {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"space", VK_SPACE},
      {"left", VK_LEFT}, {"right", VK_RIGHT},  {"up", VK_UP},         {"down", VK_DOWN},
      {"home", VK_HOME}, {"end", VK_END},      {"delete", VK_DELETE}, {"backspace", VK_BACK},
      {"f1", VK_F1},     {"f4", VK_F4},        {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT}};
  return keys;
}

const std::map<std::string, int>& Answers() {
  static const std::map<std::string, int> answers = {{"ok", IDOK},        {"cancel", IDCANCEL}, {"yes", IDYES},
                                                     {"no", IDNO},        {"retry", IDRETRY},   {"abort", IDABORT},
                                                     {"ignore", IDIGNORE}};
  return answers;
}

// Presses one of the sheet's own buttons, which a page's control of the
// same id must not hide.
void SheetButton(int id, const std::string& what) {
  winplat::ui::Step([id, what] {
    HWND sheet = GetActiveWindow();
    HWND button = sheet ? GetDlgItem(sheet, id) : nullptr;
    if (!button || GetParent(button) != sheet) {
      std::fprintf(stderr, "printcore: script: no sheet to %s\n", what.c_str());
      return false;
    }
    if (!IsWindowEnabled(button)) {
      std::printf("%s: the button is disabled\n", what.c_str());
      return true;
    }
    winplat::ui::ClickWindow(button);
    return true;
  });
}

void Snapshot(const std::string& name, const std::string& dir) {
  winplat::ui::Step([name, dir] {
    HWND window = GetActiveWindow();
    std::string path = dir + "/" + name + ".png";
    if (!window || !winplat::ui::WriteWindowPicture(window, path)) {
      std::fprintf(stderr, "printcore: script: cannot write snapshot %s\n", path.c_str());
      return false;
    }
    std::printf("snapshot: %s.png\n", name.c_str());
    return true;
  });
}

UINT Modifiers(std::istringstream& in) {
  UINT mods = winplat::ui::kNone;
  std::string word;
  while (in >> word) {
    if (word == "shift") mods |= winplat::ui::kShift;
    if (word == "ctrl") mods |= winplat::ui::kControl;
    if (word == "alt") mods |= winplat::ui::kAlt;
  }
  return mods;
}

std::string QueueLine(const std::string& line, const ScriptContext& context) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb.empty() || verb[0] == '#') return {};
  std::string a, b;
  int n = 0, m = 0;
  if (verb == "click" || verb == "double-click" || verb == "hover") {
    if (!(in >> a) || !Number(a, &n)) return verb + " needs a control id";
    if (verb == "click") winplat::ui::ClickControl(n);
    if (verb == "double-click") winplat::ui::DoubleClickControl(n, Modifiers(in));
    if (verb == "hover") winplat::ui::HoverControl(n);
  } else if (verb == "click-at") {
    if (!(in >> a >> b) || !Number(a, &n) || !Number(b, &m)) return "click-at needs x and y";
    winplat::ui::ClickAt(POINT{n, m});
  } else if (verb == "type") {
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    winplat::ui::TypeText(Utf16(rest));
  } else if (verb == "key") {
    if (!(in >> a) || !Keys().count(a)) return "key needs a key name";
    winplat::ui::PressKey(Keys().at(a), Modifiers(in));
  } else if (verb == "pick" || verb == "pick-list" || verb == "pick-row") {
    if (!(in >> a >> b) || !Number(a, &n) || !Number(b, &m)) return verb + " needs a control id and an index";
    if (verb == "pick") winplat::ui::PickComboItem(n, m);
    if (verb == "pick-list") winplat::ui::PickListItem(n, m);
    if (verb == "pick-row") winplat::ui::PickListViewItem(n, m);
  } else if (verb == "tab") {
    if (!(in >> a) || !Number(a, &n)) return "tab needs a page index";
    winplat::ui::PickTab(0, n);
  } else if (verb == "answer") {
    if (!(in >> a) || !Answers().count(a)) return "answer needs ok, cancel, yes, no, retry, abort or ignore";
    int id = Answers().at(a);
    winplat::ui::Step([id] {
      winplat::ui::AnswerNextMessageBox(id);
      return true;
    });
  } else if (verb == "menu") {
    if (!(in >> a) || !Number(a, &n)) return "menu needs an item id";
    winplat::ui::Step([n] {
      winplat::ui::PickNextMenuItem(static_cast<UINT>(n));
      return true;
    });
  } else if (verb == "snapshot") {
    if (!(in >> a)) return "snapshot needs a name";
    if (context.snapshotDir.empty()) return "snapshot needs --snapshot DIR";
    Snapshot(a, context.snapshotDir);
  } else if (verb == "apply") {
    SheetButton(ID_APPLY_NOW, "apply");
  } else if (verb == "ok") {
    SheetButton(IDOK, "ok");
  } else if (verb == "cancel") {
    SheetButton(IDCANCEL, "cancel");
  } else {
    return "unknown action '" + verb + "'";
  }
  return {};
}

}  // namespace

std::string QueueScript(const std::vector<std::string>& lines, const ScriptContext& context) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string error = QueueLine(lines[i], context);
    if (!error.empty()) {
      winplat::ui::ClearSteps();
      return "line " + std::to_string(i + 1) + ": " + error;
    }
  }
  return {};
}

const char* ScriptHelp() {
  return "  script actions, one a line (# starts a comment):\n"
         "    click ID | double-click ID [shift] [ctrl] | hover ID | click-at X Y\n"
         "    type TEXT | key NAME [shift] [ctrl] [alt]\n"
         "    pick ID INDEX (combo box) | pick-list ID INDEX | pick-row ID INDEX\n"
         "    tab INDEX | answer ok|cancel|yes|no|... (the next message box)\n"
         "    menu ID (the next popup menu) | snapshot NAME | apply | ok | cancel\n";
}

}  // namespace printcore

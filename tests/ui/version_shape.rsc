# The version dialog's layout with plain system controls only, for the
# window tests: a bitmap static, texts and the default button.
language 0x0000
bitmap 1 "../../data/resources/pictures/logo.bmp"

language 0x0409
dialog 1800 {
  caption "About"
  position 0 0 240 124
  style DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1810 static "" 8 8 48 24 style WS_CHILD | WS_VISIBLE | SS_BITMAP
  control 1811 static "" 64 8 168 10
  control 2731 static "Version:" 64 22 40 10
  control 1812 static "" 104 22 128 10 style WS_CHILD | WS_VISIBLE | SS_NOTIFY
  control 1814 static "" 64 36 168 20
  control 1813 static "" 8 60 224 36
  control 1 button "OK" 95 102 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
}

# A stand-in for the maker's information-page library: the page template
# and the icon its tab shows.
language 0x0409
icon 1102 "pictures/info.ico"
dialog 800 {
  caption "Information"
  position 0 0 252 226
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 1001 static "" 8 8 100 30
  control 1101 static "" 8 44 236 120
  control 1002 button "&Support on the Web..." 8 180 100 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
}

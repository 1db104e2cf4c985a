# BRNTASK: the sample driver's information-page library, named by the
# capability file's AskZemRES. The page's template, its tab icon, the logo
# and the picture beside the support button; the plug-in asks only for
# template 800 with items 1001, 1002 and 1101, icon 1102 and bitmaps 1003
# and 1100. The pictures carry no text, so one language serves every user.
language 0x0000
icon 1102 "pictures/info/icon_1102.ico"
bitmap 1100 "pictures/info/logo_1100.bmp"
bitmap 1003 "pictures/info/picture_1003.bmp"

language 0x0409
dialog 800 {
  caption "Information"
  position 0 0 252 226
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 1001 static "" 8 8 116 34 style WS_CHILD | WS_VISIBLE | SS_OWNERDRAW
  control 1103 static "Questions about the printer or this driver? The maker's support pages have answers, drivers and manuals." 8 52 236 28
  control 1101 static "" 8 88 70 70 style WS_CHILD | WS_VISIBLE | SS_OWNERDRAW
  control 1002 button "&Support on the Web..." 88 116 110 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
}

language 0x0407
dialog 800 {
  caption "Information"
  position 0 0 252 226
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 1001 static "" 8 8 116 34 style WS_CHILD | WS_VISIBLE | SS_OWNERDRAW
  control 1103 static "Fragen zum Drucker oder zu diesem Treiber? Die Support-Seiten des Herstellers bieten Antworten, Treiber und Handb\u00FCcher." 8 52 236 28
  control 1101 static "" 8 88 70 70 style WS_CHILD | WS_VISIBLE | SS_OWNERDRAW
  control 1002 button "&Support im Web..." 88 116 110 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
}

# BRNTRLOC: the version dialog and the device page's printer picture of a
# tray count the setup page never shows. Included by BRNTRLOC.rsc; set the
# language before the first resource, since the including file's carries on
# here.

# The front-panel body with three trays (drawn by
# scripts/draw-source-pictures.py). No text on it.
language 0x0000
bitmap 323 "pictures/source_323.bmp"

# The version dialog: logo, model line, version line, data-file versions and
# a notice line. The dialog fills in every text but the labels. The version
# line takes no clicks, so that a double click on it reaches the dialog.
language 0x0409
dialog 1800 {
  caption "About"
  position 0 0 240 124
  style DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1810 "ZEMBITMAP_CTL" "" 8 8 48 24 style WS_CHILD | WS_VISIBLE
  control 1811 static "" 64 8 168 10
  control 2731 static "Version:" 64 22 40 10
  control 1812 static "" 104 22 128 10
  control 1814 static "" 64 36 168 20
  control 1813 static "" 8 60 224 36
  control 1 button "OK" 95 102 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
}

language 0x0407
dialog 1800 {
  caption "Info"
  position 0 0 240 124
  style DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1810 "ZEMBITMAP_CTL" "" 8 8 48 24 style WS_CHILD | WS_VISIBLE
  control 1811 static "" 64 8 168 10
  control 2731 static "Version:" 64 22 40 10
  control 1812 static "" 104 22 128 10
  control 1814 static "" 64 36 168 20
  control 1813 static "" 8 60 224 36
  control 1 button "OK" 95 102 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
}

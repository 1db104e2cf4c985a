# BRNTRLOC: the driver's dialog templates and pictures. The ids are what the
# plug-in asks for; the layouts and pictures are ours. Magenta (255, 0, 255)
# is the transparent colour of every picture.

# The pictures carry no text, so one language serves every user.
language 0x0000
bitmap 1 "pictures/logo.bmp"       # the logo
bitmap 4 "pictures/logo_new.bmp"   # the logo of newer models

# The version dialog: logo, model line, version line, data-file versions and
# a notice line. The page fills in every text but the labels.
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

language 0x0407
dialog 1800 {
  caption "Info"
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

# The rest of the library, one file per group of templates and pictures.
include "rloc/pages.rsc"
include "rloc/dialogs.rsc"
include "rloc/layout_preview.rsc"
include "rloc/paper_source.rsc"
include "rloc/watermark_preview.rsc"
include "rloc/color_page.rsc"

# Dialogs of the round-trip tests, included by roundtrip.rsc in its US
# English section.

dialog 100 {
  caption "Über"
  position 10 20 200 100
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  exstyle WS_EX_CONTEXTHELP
  helpid 5000
  font 8 700 1 0 "MS Shell Dlg"
  control 1 button "OK" 75 80 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control -1 static "Ab" 5 5 100 8 helpid 77 exstyle WS_EX_STATICEDGE
  control 1810 static 4 5 20 32 32 style WS_CHILD | SS_BITMAP
  control 1500 "msctls_updown32" "" 150 5 10 14 style WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT
}

dialog "Plain" {
  position 0 0 40 30
  style WS_CHILD | DS_CONTROL
  menu 3
  class "PlainClass"
}

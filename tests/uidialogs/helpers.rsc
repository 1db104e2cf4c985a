# The string and dialog library of the dialog helpers' tests: message
# texts in English and German, a few combo items, and templates that the
# loader must find in the user's language or fall back from.
language 0x0409
strings {
  100   "Label text"
  101   "Second label"
  3801  "Printer Driver"
  3804  "%s must lie between %s and %s."
  4302  "The gutter"
  5200  "1 page"
  5201  "2 pages"
  5202  "4 pages"
  9606  "Current settings"
}
language 0x0407
strings {
  100   "Beschriftung"
  3801  "Druckertreiber"
  3804  "%s muss zwischen %s und %s liegen."
  4302  "Der Bundsteg"
  5200  "1 Seite"
  5201  "2 Seiten"
  5202  "4 Seiten"
  9606  "Aktuelle Einstellungen"
}

# A damaged library's format, with conversions that are not its three %s.
language 0x040C
strings {
  3801  "Pilote"
  3804  "%d%n|%s|%s|%s|%s|%%|%x"
  4302  "L"
}

# A template in both languages, and one in English only.
language 0x0409
dialog 100 {
  caption "English"
  position 0 0 120 40
  font 8 400 0 1 "MS Shell Dlg"
  control 1 button "OK" 35 20 50 14
}
dialog 101 {
  caption "English only"
  position 0 0 120 40
  font 8 400 0 1 "MS Shell Dlg"
  control 1 button "OK" 35 20 50 14
}
language 0x0407
dialog 100 {
  caption "Deutsch"
  position 0 0 120 40
  font 8 400 0 1 "MS Shell Dlg"
  control 1 button "OK" 35 20 50 14
}

# The boxes the helpers work on: a numeric and a text edit with their spin
# controls, a combo, two
# labels, the saved-settings combo and the link, on a page of a sheet.
language 0x0409
dialog 200 {
  position 0 0 200 120
  style WS_CHILD | WS_VISIBLE | DS_SETFONT
  font 8 400 0 1 "MS Shell Dlg"
  control 10 edit "" 7 7 60 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 11 edit "" 7 23 120 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 12 combobox "" 7 39 100 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST
  control 15 "msctls_updown32" "" 67 7 10 12
  control 16 scrollbar "" 128 23 8 12 style WS_CHILD | WS_VISIBLE | 0x0001
  control 13 static "old" 7 57 100 8
  control 14 static "old" 7 67 100 8
  control 141 combobox "" 110 39 80 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST
  control 70 static "link" 7 80 120 10 style WS_CHILD | WS_VISIBLE | SS_NOTIFY
  control 1 button "OK" 143 99 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
}

# The colour page's adjustment sliders: a scroll bar and a trackbar, each
# with its edit.
language 0x0409
dialog 3010 {
  position 0 0 200 60
  style WS_POPUP | WS_VISIBLE | DS_SETFONT
  font 8 400 0 1 "MS Shell Dlg"
  control 352 edit "0" 110 7 26 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER
  control 353 scrollbar "" 7 7 90 10 style WS_CHILD | WS_VISIBLE
  control 357 edit "0" 110 27 26 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER
  control 358 "msctls_trackbar32" "" 7 27 90 14 style WS_CHILD | WS_VISIBLE | 0x0001
  control 320 static "" 150 7 40 40
}

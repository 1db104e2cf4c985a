# BRNTRLOC: the paper-source pictures and the settings-conflict dialog. Included by BRNTRLOC.rsc; set the language
# before the first resource, since the including file's carries on here.

# The setup page's printer pictures, by model and installed trays; drawn with
# their source areas by scripts/draw-source-pictures.py. No text on them.
language 0x0000
bitmap 301 "pictures/source_301.bmp"
bitmap 302 "pictures/source_302.bmp"
bitmap 303 "pictures/source_303.bmp"
bitmap 311 "pictures/source_311.bmp"
bitmap 312 "pictures/source_312.bmp"
bitmap 313 "pictures/source_313.bmp"
bitmap 321 "pictures/source_321.bmp"
bitmap 322 "pictures/source_322.bmp"
bitmap 324 "pictures/source_324.bmp"
bitmap 325 "pictures/source_325.bmp"
bitmap 391 "pictures/source_391.bmp"
bitmap 392 "pictures/source_392.bmp"
bitmap 393 "pictures/source_393.bmp"
bitmap 394 "pictures/source_394.bmp"
bitmap 401 "pictures/source_401.bmp"
bitmap 402 "pictures/source_402.bmp"
bitmap 403 "pictures/source_403.bmp"
bitmap 404 "pictures/source_404.bmp"
bitmap 411 "pictures/source_411.bmp"
bitmap 412 "pictures/source_412.bmp"
bitmap 413 "pictures/source_413.bmp"
bitmap 414 "pictures/source_414.bmp"
bitmap 431 "pictures/source_431.bmp"
bitmap 432 "pictures/source_432.bmp"
bitmap 433 "pictures/source_433.bmp"
bitmap 434 "pictures/source_434.bmp"
bitmap 440 "pictures/source_440.bmp"
bitmap 441 "pictures/source_441.bmp"
bitmap 442 "pictures/source_442.bmp"
bitmap 443 "pictures/source_443.bmp"
bitmap 444 "pictures/source_444.bmp"
bitmap 445 "pictures/source_445.bmp"
bitmap 446 "pictures/source_446.bmp"
bitmap 447 "pictures/source_447.bmp"
bitmap 448 "pictures/source_448.bmp"
bitmap 449 "pictures/source_449.bmp"
bitmap 450 "pictures/source_450.bmp"
bitmap 451 "pictures/source_451.bmp"
bitmap 468 "pictures/source_468.bmp"
bitmap 469 "pictures/source_469.bmp"
bitmap 470 "pictures/source_470.bmp"
bitmap 471 "pictures/source_471.bmp"
bitmap 472 "pictures/source_472.bmp"
bitmap 473 "pictures/source_473.bmp"
bitmap 474 "pictures/source_474.bmp"
bitmap 475 "pictures/source_475.bmp"
bitmap 476 "pictures/source_476.bmp"
bitmap 477 "pictures/source_477.bmp"
bitmap 478 "pictures/source_478.bmp"
bitmap 479 "pictures/source_479.bmp"
bitmap 480 "pictures/source_480.bmp"
bitmap 481 "pictures/source_481.bmp"
bitmap 482 "pictures/source_482.bmp"
bitmap 483 "pictures/source_483.bmp"
bitmap 294 "pictures/conflict_warning.bmp"   # the conflict dialog's sign

# The settings-conflict dialog: the sign, a heading naming the user's change,
# the list of settings that must change (setting, current, new), OK and
# Cancel. The dialog sets every text from the string library; these are its
# fallbacks.
language 0x0409
dialog 2200 {
  caption "Printer Driver"
  position 0 0 300 170
  style DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 2210 static "" 8 8 20 20 style WS_CHILD | WS_VISIBLE | SS_BITMAP
  control 2211 static "These settings must change as well:" 36 8 256 26
  control 2212 "SysListView32" "" 8 38 284 104 style WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | 0x0005
  control 1 button "OK" 186 150 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 242 150 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

language 0x0407
dialog 2200 {
  caption "Druckertreiber"
  position 0 0 300 170
  style DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 2210 static "" 8 8 20 20 style WS_CHILD | WS_VISIBLE | SS_BITMAP
  control 2211 static "Diese Einstellungen müssen ebenfalls geändert werden:" 36 8 256 26
  control 2212 "SysListView32" "" 8 38 284 104 style WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | 0x0005
  control 1 button "OK" 186 150 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 242 150 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

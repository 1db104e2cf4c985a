# BRNTRLOC: the dialogs the pages open. Included by BRNTRLOC.rsc; set the language
# before the first resource, since the including file's carries on here.
#
# Every control id a dialog procedure reads is here with the class it expects;
# the procedures set most texts from the string library, so the texts below are
# what shows when a string is missing. Groups that a dialog shows one at a time
# share their place.

# The add and remove arrows of the overlay dialog; pictures without text.
language 0x0000
bitmap 290 "pictures/arrow_add.bmp"
bitmap 291 "pictures/arrow_remove.bmp"

language 0x0409  # English (United States)

# Paper options: fit to page, the cover page and the paper feed.
dialog 600 {
  caption "Paper Options"
  position 0 0 280 299
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 610 button "Fit to page" 7 7 266 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 611 button "Fit the document to the output paper" 14 19 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 612 static "Output paper size:" 14 37 72 8
  control 613 combobox "" 90 35 176 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 620 button "Cover page" 7 60 266 60 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 621 button "Print the first page as a cover page" 14 72 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 622 static "Paper source:" 24 88 62 8
  control 623 combobox "" 90 86 176 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 624 static "Media type:" 24 104 62 8
  control 625 combobox "" 90 102 176 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 634 button "Paper feed" 7 125 266 118 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 631 button "Switch trays automatically" 14 137 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 632 button "Check the media type" 14 151 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 633 static "The printer stops when the paper does not match the setting." 26 163 240 8
  control 635 button "Check the media type in the multi-purpose tray" 14 175 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 636 button "Check the media type in the multi-purpose tray" 14 175 252 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 643 button "Overwrite the tray settings of the printer" 14 189 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 642 button "Feed paper long edge first" 14 203 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 20 button "Default" 216 223 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 640 button "Multi-purpose tray" 7 246 266 26 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 641 button "Feed by hand from the multi-purpose tray" 14 257 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 650 static "Some settings are made on the printer." 7 282 110 8 style WS_CHILD
  control 1 button "OK" 115 279 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 169 279 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Help" 223 279 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Layout options: pages per sheet, booklet or poster, one group shown at a time,
# over the preview of the sheet.
dialog 700 {
  caption "Layout Options"
  position 0 0 315 231
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 30 "ZEMLAYOUTPREVIEW_CTL" "" 7 7 104 120 style WS_CHILD | WS_VISIBLE
  control 31 static "" 7 131 104 22 style WS_CHILD | WS_VISIBLE | SS_SUNKEN
  control 32 static "" 7 157 104 46 style WS_CHILD | WS_VISIBLE | SS_SUNKEN
  control 710 static "Arrange the pages of the document on the sheet." 118 7 190 8
  control 120 button "Page layout" 118 18 190 110 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2742 button "Poster" 118 18 190 110 style WS_CHILD | BS_GROUPBOX
  control 720 static "Pages per sheet:" 126 32 70 8
  control 721 combobox "" 200 30 100 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 722 static "Border line:" 126 50 70 8
  control 723 combobox "" 200 48 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS
  control 724 static "Page order" 126 68 170 8
  control 725 static "Portrait:" 134 84 62 8
  control 727 combobox "" 200 82 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS
  control 726 static "Landscape:" 134 102 62 8
  control 728 combobox "" 200 100 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS
  control 2744 static "Print the document as a folded booklet." 126 32 174 8 style WS_CHILD
  control 741 static "Sheets per set:" 126 48 70 8 style WS_CHILD
  control 742 combobox "" 200 46 100 100 style WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 745 button "Right to left" 126 64 174 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2746 button "Print the cover first" 126 78 174 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2747 button "Leave the inside of the cover blank" 126 92 174 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 744 button "Two pages on each booklet page" 126 106 174 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 760 static "Poster size:" 126 32 70 8 style WS_CHILD
  control 761 combobox "" 200 30 100 100 style WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 762 button "Details..." 250 46 50 14 style WS_CHILD | WS_TABSTOP
  control 763 button "Crop marks" 126 66 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 764 button "Colour..." 250 64 50 14 style WS_CHILD | WS_TABSTOP
  control 765 button "Overlap" 126 86 70 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 766 edit "" 200 84 40 12 style WS_CHILD | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 767 "msctls_updown32" "" 240 84 10 12 style WS_CHILD | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 768 static "mm" 254 86 40 8 style WS_CHILD
  control 250 button "Binding" 118 132 190 52 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 729 static "Binding edge:" 126 146 70 8
  control 746 button "Binding" 126 145 70 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 730 combobox "" 200 144 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 251 static "Gutter:" 126 166 70 8
  control 750 edit "" 200 164 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 751 "msctls_updown32" "" 240 164 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 752 static "mm" 254 166 40 8
  control 2682 button "Rotate the back pages" 118 190 190 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 21 button "Default for all" 7 210 64 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 150 210 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 204 210 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Help" 258 210 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Poster details: the sheet orientation and the pages of a custom poster.
dialog 800 {
  caption "Poster Details"
  position 0 0 200 140
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 810 button "Sheet orientation" 7 7 186 50 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 811 button "Choose automatically" 14 19 170 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 812 button "Landscape" 24 32 80 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 813 button "Portrait" 24 44 80 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 820 button "Custom poster" 7 62 186 52 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 821 static "Pages across:" 14 78 90 8
  control 822 combobox "" 110 76 76 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 823 static "Pages down:" 14 96 90 8
  control 824 combobox "" 110 94 76 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 1 button "OK" 35 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 89 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Help" 143 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Spool check: the free disk space and memory against the spool mode's needs.
dialog 1700 {
  caption "Spool Check"
  position 0 0 250 226
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1710 button "Free resources" 7 7 236 58 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1711 static "Free disk space:" 14 20 110 8
  control 1712 static "" 130 19 60 10 style WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_SUNKEN
  control 1713 static "MB" 196 20 30 8
  control 1714 static "Free memory:" 14 34 110 8
  control 1715 static "" 130 33 60 10 style WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_SUNKEN
  control 1716 static "MB" 196 34 30 8
  control 1717 static "Free page file:" 14 48 110 8
  control 1718 static "" 130 47 60 10 style WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_SUNKEN
  control 1719 static "MB" 196 48 30 8
  control 1720 button "Spool mode" 7 70 236 40 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1721 button "Spool the print data" 14 82 220 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 1722 button "Spool the document contents" 14 95 220 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1730 static "Result:" 7 116 236 8
  control 1731 static "" 7 127 236 40 style WS_CHILD | WS_VISIBLE | SS_SUNKEN
  control 1723 button "Warn when the resources are short" 7 172 236 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 20 button "Default" 7 188 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 21 button "Default for all" 61 188 64 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 85 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 139 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Help" 193 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The manual two-sided printing notice.
dialog 2300 {
  caption "Manual Two-sided Printing"
  position 0 0 230 90
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 2310 static "The printer prints the odd pages first. Put the printed pages back into the multi-purpose tray when the printer asks for them." 7 7 216 44
  control 2311 button "Do not show this message again" 7 56 216 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1 button "OK" 173 70 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
}

# The watermark list: choose, add, change and delete watermarks.
dialog 901 {
  caption "Watermarks"
  position 0 0 300 196
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 910 static "Watermarks:" 7 7 140 8
  control 911 listbox "" 7 18 140 104 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY
  control 912 "ZEMPAGE_WATERMARK_CTL" "" 154 18 80 104 style WS_CHILD | WS_VISIBLE | WS_BORDER
  control 913 button "New..." 241 18 52 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 915 button "Edit..." 241 36 52 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 914 button "Delete" 241 54 52 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 916 button "On the first page only" 7 128 200 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 20 button "Default" 7 154 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 21 button "Default for all" 61 154 64 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 135 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 189 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Help" 243 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The watermark editor: text, font, size, angle, colour, frame and position,
# with the preview.
dialog 1000 {
  caption "Edit Watermark"
  position 0 0 340 262
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1010 button "Watermark" 7 7 230 128 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2716 static "Text:" 14 21 40 8
  control 1011 edit "" 58 19 172 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1012 static "Size:" 14 39 40 8
  control 1013 edit "" 58 37 34 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 2717 "msctls_updown32" "" 92 37 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 1014 "msctls_trackbar32" "" 106 36 124 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 1015 static "Angle:" 14 57 40 8
  control 1016 edit "" 58 55 34 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 2718 "msctls_updown32" "" 92 55 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 1017 "msctls_trackbar32" "" 106 54 124 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 1018 button "Font..." 58 74 60 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1019 button "Colour..." 124 74 60 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1020 button "Frame" 14 94 216 36 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1021 button "None" 20 106 48 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 1022 button "Circle" 72 106 48 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1023 button "Frame" 124 106 48 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1024 button "Double frame" 20 118 70 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1040 button "Items" 14 94 216 36 style WS_CHILD | BS_GROUPBOX
  control 1041 button "User name" 20 106 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1042 button "Computer name" 124 106 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1043 button "Date" 20 118 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1044 button "Time" 124 118 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1030 button "Position" 7 140 230 90 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1032 static "Position:" 14 154 40 8
  control 1031 combobox "" 58 152 100 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 2719 button "Centred on the position" 14 170 150 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2720 button "Moved from the position" 14 182 150 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1033 static "Across:" 14 198 40 8
  control 1034 edit "" 58 196 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 1035 "msctls_updown32" "" 98 196 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 2721 "msctls_trackbar32" "" 112 195 118 14 style WS_CHILD | 0x0001
  control 1036 static "Down:" 14 214 40 8
  control 1037 edit "" 58 212 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 1038 "msctls_updown32" "" 98 212 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 2722 "msctls_trackbar32" "" 112 211 118 14 style WS_CHILD | 0x0001
  control 2728 static "Preview" 244 7 89 8
  control 912 "ZEMPAGE_WATERMARK_CTL" "" 244 18 89 120 style WS_CHILD | WS_VISIBLE | WS_BORDER
  control 1 button "OK" 175 242 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 229 242 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Help" 283 242 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Print options: image thinning, printer darkness, the option switches and the
# page offset. The hidden switches are kept for models that show them.
dialog 1201 {
  caption "Print Options"
  position 0 0 293 247
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1210 button "Image thinning" 7 7 140 50 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1211 "msctls_trackbar32" "" 14 19 100 16 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 2703 static "" 118 21 24 10 style WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_SUNKEN
  control 1213 static "Fine" 14 40 40 8
  control 1212 static "Coarse" 74 40 40 8 style WS_CHILD | WS_VISIBLE | SS_RIGHT
  control 1236 button "Printer darkness" 154 7 132 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1237 "msctls_trackbar32" "" 160 19 120 16 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 1238 static "Light" 160 40 40 8
  control 1239 static "Dark" 240 40 40 8 style WS_CHILD | WS_VISIBLE | SS_RIGHT
  control 1220 button "Options" 7 62 279 104 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2794 button "Print graphics at high speed" 14 74 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1225 button "Improve thin lines" 14 88 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1228 button "Run the maintenance cycle" 14 102 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2796 button "Compress images" 14 116 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1242 button "Print text in black" 14 130 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1224 button "Overprint black" 150 74 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1223 button "Matte finish" 150 88 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1221 button "Expand in the driver" 150 102 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1222 button "Multi-colour raster operations" 150 102 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1226 button "Spool as EMF" 150 102 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1227 button "Collate in the application" 150 116 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1231 button "Black as CMYK in graphics" 150 116 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1234 button "Halftone brush" 150 130 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1235 button "Greyscale" 150 130 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2789 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2790 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2791 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2792 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2793 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1243 button "Page offset" 7 170 279 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1244 static "Across:" 14 184 60 8
  control 1246 edit "" 80 182 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 1247 "msctls_updown32" "" 120 182 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 1250 static "mm" 134 184 30 8
  control 1245 static "Down:" 14 200 60 8
  control 1248 edit "" 80 198 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 1249 "msctls_updown32" "" 120 198 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 1251 static "mm" 134 200 30 8
  control 20 button "Default" 7 226 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 128 226 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 182 226 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Help" 236 226 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The job user name and PIN of held and secured jobs.
dialog 1100 {
  caption "Job Spooling"
  position 0 0 230 140
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1110 static "Enter the name and the PIN under which the job is kept on the printer." 7 7 216 18
  control 1111 static "User name:" 7 32 60 8
  control 1112 edit "" 72 30 151 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1113 button "Use the Windows login name" 72 46 151 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1120 static "PIN:" 7 64 60 8
  control 1121 edit "" 72 62 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD
  control 1122 static "Four digits" 118 64 105 8
  control 2808 button "Use this name and PIN for every job" 7 84 216 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1 button "OK" 119 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 173 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Overlays: the defined overlays on the left, those the job uses on the right.
dialog 1300 {
  caption "Overlays"
  position 0 0 340 196
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1310 button "Print with overlays" 7 7 200 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1320 static "Defined overlays:" 7 24 140 8
  control 1321 "SysListView32" "" 7 35 140 110 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | 0x0001 | 0x0008
  control 1313 "ZEMBITMAP_CTL" "Add" 153 60 34 24 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0100 | 0x0200 | 0x0800 | 0x000A
  control 1314 "ZEMBITMAP_CTL" "Remove" 153 92 34 24 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0100 | 0x0200 | 0x0800 | 0x000A
  control 1311 static "Overlays in use:" 193 24 140 8
  control 1312 "SysListView32" "" 193 35 140 110 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | 0x0001 | 0x0008
  control 1322 button "Define..." 7 150 60 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1323 button "Test print" 71 150 60 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 20 button "Default" 7 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 21 button "Default for all" 61 176 64 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 175 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 229 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Help" 283 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The overlay definitions: name, form numbers on the printer and the pages
# the overlay goes under.
dialog 1400 {
  caption "Define Overlays"
  position 0 0 300 226
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1410 static "Defined overlays:" 7 7 200 8
  control 1411 "SysListView32" "" 7 18 230 84 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | 0x0001 | 0x0004 | 0x0008
  control 1412 button "Add" 243 18 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1414 button "Modify" 243 36 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1413 button "Delete" 243 54 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1420 static "Name:" 7 112 70 8
  control 1421 edit "" 80 110 157 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1422 static "Form numbers:" 7 130 70 8
  control 1423 edit "" 80 128 157 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1424 static "Pages:" 7 148 70 8
  control 1425 combobox "" 80 146 157 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 1426 static "Custom pages:" 7 166 70 8
  control 1427 edit "" 80 164 157 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1428 static "For example 1,3,5-12" 80 180 157 8
  control 1 button "Close" 189 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 50 button "Help" 243 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The name of a new set of saved settings.
dialog 2100 {
  caption "Save Settings"
  position 0 0 220 82
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 2110 static "Name of the settings:" 7 7 206 8
  control 2111 edit "" 7 18 206 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 2112 button "Include the paper settings" 7 38 206 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1 button "OK" 109 62 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Cancel" 163 62 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

language 0x0407  # German (Germany)

# Paper options: fit to page, the cover page and the paper feed.
dialog 600 {
  caption "Papieroptionen"
  position 0 0 280 299
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 610 button "An Seite anpassen" 7 7 266 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 611 button "Dokument an das Ausgabepapier anpassen" 14 19 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 612 static "Ausgabepapier:" 14 37 72 8
  control 613 combobox "" 90 35 176 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 620 button "Deckblatt" 7 60 266 60 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 621 button "Erste Seite als Deckblatt drucken" 14 72 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 622 static "Papierzufuhr:" 24 88 62 8
  control 623 combobox "" 90 86 176 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 624 static "Druckmedium:" 24 104 62 8
  control 625 combobox "" 90 102 176 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 634 button "Papiereinzug" 7 125 266 118 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 631 button "Automatischer Fachwechsel" 14 137 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 632 button "Druckmedium pr\u00FCfen" 14 151 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 633 static "Der Drucker h\u00E4lt an, wenn das Papier nicht zur Einstellung passt." 26 163 240 8
  control 635 button "Druckmedium in der Universalzufuhr pr\u00FCfen" 14 175 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 636 button "Druckmedium in der Universalzufuhr pr\u00FCfen" 14 175 252 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 643 button "Facheinstellungen des Druckers \u00FCberschreiben" 14 189 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 642 button "Papier mit der langen Kante zuerst einziehen" 14 203 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 20 button "Standard" 216 223 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 640 button "Universalzufuhr" 7 246 266 26 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 641 button "Manuelle Zufuhr aus der Universalzufuhr" 14 257 252 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 650 static "Einige Einstellungen werden am Drucker vorgenommen." 7 282 110 8 style WS_CHILD
  control 1 button "OK" 115 279 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 169 279 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Hilfe" 223 279 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Layout options: pages per sheet, booklet or poster, one group shown at a time,
# over the preview of the sheet.
dialog 700 {
  caption "Layoutoptionen"
  position 0 0 315 231
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 30 "ZEMLAYOUTPREVIEW_CTL" "" 7 7 104 120 style WS_CHILD | WS_VISIBLE
  control 31 static "" 7 131 104 22 style WS_CHILD | WS_VISIBLE | SS_SUNKEN
  control 32 static "" 7 157 104 46 style WS_CHILD | WS_VISIBLE | SS_SUNKEN
  control 710 static "Seiten des Dokuments auf dem Blatt anordnen." 118 7 190 8
  control 120 button "Seitenlayout" 118 18 190 110 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2742 button "Poster" 118 18 190 110 style WS_CHILD | BS_GROUPBOX
  control 720 static "Seiten pro Blatt:" 126 32 70 8
  control 721 combobox "" 200 30 100 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 722 static "Rahmenlinie:" 126 50 70 8
  control 723 combobox "" 200 48 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS
  control 724 static "Seitenreihenfolge" 126 68 170 8
  control 725 static "Hochformat:" 134 84 62 8
  control 727 combobox "" 200 82 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS
  control 726 static "Querformat:" 134 102 62 8
  control 728 combobox "" 200 100 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS
  control 2744 static "Dokument als gefaltete Brosch\u00FCre drucken." 126 32 174 8 style WS_CHILD
  control 741 static "Bl\u00E4tter pro Satz:" 126 48 70 8 style WS_CHILD
  control 742 combobox "" 200 46 100 100 style WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 745 button "Von rechts nach links" 126 64 174 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2746 button "Deckblatt zuerst drucken" 126 78 174 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2747 button "Innenseite des Deckblatts leer lassen" 126 92 174 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 744 button "Zwei Seiten pro Brosch\u00FCrenseite" 126 106 174 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 760 static "Postergr\u00F6\u00DFe:" 126 32 70 8 style WS_CHILD
  control 761 combobox "" 200 30 100 100 style WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 762 button "Details..." 250 46 50 14 style WS_CHILD | WS_TABSTOP
  control 763 button "Schnittmarken" 126 66 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 764 button "Farbe..." 250 64 50 14 style WS_CHILD | WS_TABSTOP
  control 765 button "\u00DCberlappung" 126 86 70 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 766 edit "" 200 84 40 12 style WS_CHILD | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 767 "msctls_updown32" "" 240 84 10 12 style WS_CHILD | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 768 static "mm" 254 86 40 8 style WS_CHILD
  control 250 button "Bindung" 118 132 190 52 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 729 static "Bindekante:" 126 146 70 8
  control 746 button "Bindung" 126 145 70 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 730 combobox "" 200 144 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 251 static "Bundsteg:" 126 166 70 8
  control 750 edit "" 200 164 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 751 "msctls_updown32" "" 240 164 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 752 static "mm" 254 166 40 8
  control 2682 button "R\u00FCckseiten drehen" 118 190 190 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 21 button "Alle Standard" 7 210 64 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 150 210 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 204 210 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Hilfe" 258 210 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Poster details: the sheet orientation and the pages of a custom poster.
dialog 800 {
  caption "Posterdetails"
  position 0 0 200 140
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 810 button "Blattausrichtung" 7 7 186 50 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 811 button "Automatisch w\u00E4hlen" 14 19 170 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 812 button "Querformat" 24 32 80 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 813 button "Hochformat" 24 44 80 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 820 button "Benutzerdefiniertes Poster" 7 62 186 52 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 821 static "Seiten nebeneinander:" 14 78 90 8
  control 822 combobox "" 110 76 76 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 823 static "Seiten untereinander:" 14 96 90 8
  control 824 combobox "" 110 94 76 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 1 button "OK" 35 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 89 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Hilfe" 143 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Spool check: the free disk space and memory against the spool mode's needs.
dialog 1700 {
  caption "Spool-Pr\u00FCfung"
  position 0 0 250 226
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1710 button "Freie Ressourcen" 7 7 236 58 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1711 static "Freier Speicherplatz:" 14 20 110 8
  control 1712 static "" 130 19 60 10 style WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_SUNKEN
  control 1713 static "MB" 196 20 30 8
  control 1714 static "Freier Arbeitsspeicher:" 14 34 110 8
  control 1715 static "" 130 33 60 10 style WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_SUNKEN
  control 1716 static "MB" 196 34 30 8
  control 1717 static "Freie Auslagerungsdatei:" 14 48 110 8
  control 1718 static "" 130 47 60 10 style WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_SUNKEN
  control 1719 static "MB" 196 48 30 8
  control 1720 button "Spool-Modus" 7 70 236 40 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1721 button "Druckdaten spoolen" 14 82 220 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 1722 button "Dokumentinhalt spoolen" 14 95 220 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1730 static "Ergebnis:" 7 116 236 8
  control 1731 static "" 7 127 236 40 style WS_CHILD | WS_VISIBLE | SS_SUNKEN
  control 1723 button "Bei knappen Ressourcen warnen" 7 172 236 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 20 button "Standard" 7 188 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 21 button "Alle Standard" 61 188 64 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 85 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 139 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Hilfe" 193 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The manual two-sided printing notice.
dialog 2300 {
  caption "Manueller beidseitiger Druck"
  position 0 0 230 90
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 2310 static "Der Drucker druckt zuerst die ungeraden Seiten. Legen Sie die bedruckten Seiten in die Universalzufuhr zur\u00FCck, wenn der Drucker danach fragt." 7 7 216 44
  control 2311 button "Diese Meldung nicht mehr anzeigen" 7 56 216 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1 button "OK" 173 70 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
}

# The watermark list: choose, add, change and delete watermarks.
dialog 901 {
  caption "Wasserzeichen"
  position 0 0 300 196
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 910 static "Wasserzeichen:" 7 7 140 8
  control 911 listbox "" 7 18 140 104 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY
  control 912 "ZEMPAGE_WATERMARK_CTL" "" 154 18 80 104 style WS_CHILD | WS_VISIBLE | WS_BORDER
  control 913 button "Neu..." 241 18 52 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 915 button "Bearbeiten..." 241 36 52 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 914 button "L\u00F6schen" 241 54 52 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 916 button "Nur auf der ersten Seite" 7 128 200 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 20 button "Standard" 7 154 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 21 button "Alle Standard" 61 154 64 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 135 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 189 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Hilfe" 243 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The watermark editor: text, font, size, angle, colour, frame and position,
# with the preview.
dialog 1000 {
  caption "Wasserzeichen bearbeiten"
  position 0 0 340 262
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1010 button "Wasserzeichen" 7 7 230 128 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2716 static "Text:" 14 21 40 8
  control 1011 edit "" 58 19 172 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1012 static "Gr\u00F6\u00DFe:" 14 39 40 8
  control 1013 edit "" 58 37 34 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 2717 "msctls_updown32" "" 92 37 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 1014 "msctls_trackbar32" "" 106 36 124 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 1015 static "Winkel:" 14 57 40 8
  control 1016 edit "" 58 55 34 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 2718 "msctls_updown32" "" 92 55 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 1017 "msctls_trackbar32" "" 106 54 124 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 1018 button "Schriftart..." 58 74 60 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1019 button "Farbe..." 124 74 60 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1020 button "Rahmen" 14 94 216 36 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1021 button "Keiner" 20 106 48 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 1022 button "Kreis" 72 106 48 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1023 button "Rahmen" 124 106 48 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1024 button "Doppelrahmen" 20 118 70 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1040 button "Angaben" 14 94 216 36 style WS_CHILD | BS_GROUPBOX
  control 1041 button "Benutzername" 20 106 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1042 button "Computername" 124 106 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1043 button "Datum" 20 118 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1044 button "Uhrzeit" 124 118 100 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1030 button "Position" 7 140 230 90 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1032 static "Position:" 14 154 40 8
  control 1031 combobox "" 58 152 100 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 2719 button "Auf die Position zentriert" 14 170 150 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2720 button "Von der Position verschoben" 14 182 150 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON
  control 1033 static "Waagerecht:" 14 198 40 8
  control 1034 edit "" 58 196 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 1035 "msctls_updown32" "" 98 196 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 2721 "msctls_trackbar32" "" 112 195 118 14 style WS_CHILD | 0x0001
  control 1036 static "Senkrecht:" 14 214 40 8
  control 1037 edit "" 58 212 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 1038 "msctls_updown32" "" 98 212 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 2722 "msctls_trackbar32" "" 112 211 118 14 style WS_CHILD | 0x0001
  control 2728 static "Vorschau" 244 7 89 8
  control 912 "ZEMPAGE_WATERMARK_CTL" "" 244 18 89 120 style WS_CHILD | WS_VISIBLE | WS_BORDER
  control 1 button "OK" 175 242 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 229 242 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Hilfe" 283 242 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Print options: image thinning, printer darkness, the option switches and the
# page offset. The hidden switches are kept for models that show them.
dialog 1201 {
  caption "Druckoptionen"
  position 0 0 293 247
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1210 button "Bildausd\u00FCnnung" 7 7 140 50 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1211 "msctls_trackbar32" "" 14 19 100 16 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 2703 static "" 118 21 24 10 style WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_SUNKEN
  control 1213 static "Fein" 14 40 40 8
  control 1212 static "Grob" 74 40 40 8 style WS_CHILD | WS_VISIBLE | SS_RIGHT
  control 1236 button "Druckdichte" 154 7 132 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1237 "msctls_trackbar32" "" 160 19 120 16 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 1238 static "Hell" 160 40 40 8
  control 1239 static "Dunkel" 240 40 40 8 style WS_CHILD | WS_VISIBLE | SS_RIGHT
  control 1220 button "Optionen" 7 62 279 104 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2794 button "Grafiken schnell drucken" 14 74 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1225 button "D\u00FCnne Linien verbessern" 14 88 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1228 button "Wartungszyklus ausf\u00FChren" 14 102 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2796 button "Bilder komprimieren" 14 116 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1242 button "Text schwarz drucken" 14 130 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1224 button "Schwarz \u00FCberdrucken" 150 74 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1223 button "Matte Oberfl\u00E4che" 150 88 130 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1221 button "Im Treiber aufbereiten" 150 102 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1222 button "Mehrfarbige Rasteroperationen" 150 102 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1226 button "Als EMF spoolen" 150 102 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1227 button "In der Anwendung sortieren" 150 116 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1231 button "Schwarz in Grafiken als CMYK" 150 116 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1234 button "Halbton-Pinsel" 150 130 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1235 button "Graustufen" 150 130 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2789 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2790 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2791 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2792 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2793 button "" 150 144 130 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1243 button "Seitenversatz" 7 170 279 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 1244 static "Waagerecht:" 14 184 60 8
  control 1246 edit "" 80 182 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 1247 "msctls_updown32" "" 120 182 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 1250 static "mm" 134 184 30 8
  control 1245 static "Senkrecht:" 14 200 60 8
  control 1248 edit "" 80 198 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT
  control 1249 "msctls_updown32" "" 120 198 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 1251 static "mm" 134 200 30 8
  control 20 button "Standard" 7 226 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 128 226 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 182 226 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Hilfe" 236 226 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The job user name and PIN of held and secured jobs.
dialog 1100 {
  caption "Auftragsspeicherung"
  position 0 0 230 140
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1110 static "Geben Sie den Namen und die PIN ein, unter denen der Auftrag im Drucker gespeichert wird." 7 7 216 18
  control 1111 static "Benutzername:" 7 32 60 8
  control 1112 edit "" 72 30 151 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1113 button "Windows-Anmeldenamen verwenden" 72 46 151 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1120 static "PIN:" 7 64 60 8
  control 1121 edit "" 72 62 40 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD
  control 1122 static "Vier Ziffern" 118 64 105 8
  control 2808 button "Name und PIN f\u00FCr jeden Auftrag verwenden" 7 84 216 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1 button "OK" 119 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 173 120 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# Overlays: the defined overlays on the left, those the job uses on the right.
dialog 1300 {
  caption "Overlays"
  position 0 0 340 196
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1310 button "Mit Overlays drucken" 7 7 200 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1320 static "Definierte Overlays:" 7 24 140 8
  control 1321 "SysListView32" "" 7 35 140 110 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | 0x0001 | 0x0008
  control 1313 "ZEMBITMAP_CTL" "Hinzu" 153 60 34 24 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0100 | 0x0200 | 0x0800 | 0x000A
  control 1314 "ZEMBITMAP_CTL" "Entfernen" 153 92 34 24 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0100 | 0x0200 | 0x0800 | 0x000A
  control 1311 static "Verwendete Overlays:" 193 24 140 8
  control 1312 "SysListView32" "" 193 35 140 110 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | 0x0001 | 0x0008
  control 1322 button "Definieren..." 7 150 60 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1323 button "Testdruck" 71 150 60 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 20 button "Standard" 7 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 21 button "Alle Standard" 61 176 64 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1 button "OK" 175 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 229 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 50 button "Hilfe" 283 176 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The overlay definitions: name, form numbers on the printer and the pages
# the overlay goes under.
dialog 1400 {
  caption "Overlays definieren"
  position 0 0 300 226
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 1410 static "Definierte Overlays:" 7 7 200 8
  control 1411 "SysListView32" "" 7 18 230 84 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | 0x0001 | 0x0004 | 0x0008
  control 1412 button "Hinzuf\u00FCgen" 243 18 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1414 button "\u00C4ndern" 243 36 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1413 button "L\u00F6schen" 243 54 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
  control 1420 static "Name:" 7 112 70 8
  control 1421 edit "" 80 110 157 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1422 static "Formularnummern:" 7 130 70 8
  control 1423 edit "" 80 128 157 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1424 static "Seiten:" 7 148 70 8
  control 1425 combobox "" 80 146 157 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 1426 static "Eigene Seiten:" 7 166 70 8
  control 1427 edit "" 80 164 157 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 1428 static "Zum Beispiel 1,3,5-12" 80 180 157 8
  control 1 button "Schlie\u00DFen" 189 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 50 button "Hilfe" 243 206 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

# The name of a new set of saved settings.
dialog 2100 {
  caption "Einstellungen speichern"
  position 0 0 220 82
  style DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
  font 8 400 0 1 "MS Shell Dlg"
  control 2110 static "Name der Einstellungen:" 7 7 206 8
  control 2111 edit "" 7 18 206 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL
  control 2112 button "Papiereinstellungen einschlie\u00DFen" 7 38 206 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1 button "OK" 109 62 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
  control 2 button "Abbrechen" 163 62 50 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP
}

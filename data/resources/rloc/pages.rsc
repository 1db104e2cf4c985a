# BRNTRLOC: the property pages of the document and device sheets, in US English and German.
# Included by BRNTRLOC.rsc. Every control id a page reads is here with its class; the
# texts are what a page shows before it sets its own from the string library. Controls
# that only some models show, or that take another's place, start hidden.

language 0x0409  # US English

# The setup page: paper, orientation, layout and two-sided printing on the left; the layout
# preview, the summaries and the paper-source picture on the right; saved settings below.
dialog 100 {
  caption "Setup"
  position 0 0 252 240
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 110 button "Paper" 6 4 156 84 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 111 static "Paper si&ze:" 12 18 50 8
  control 112 combobox "" 64 16 92 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 113 static "Paper &source:" 12 34 50 8
  control 114 combobox "" 64 32 92 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 115 static "&Media type:" 12 50 50 8
  control 116 combobox "" 64 48 92 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 117 button "Paper &Options..." 84 66 72 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 230 button "Orientation" 6 92 156 44 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 235 "ZEMBITMAP_CTL" "" 12 104 24 26 style WS_CHILD | WS_VISIBLE
  control 231 button "&Portrait" 42 106 52 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 232 button "&Landscape" 42 120 52 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 234 button "Rotated &180°" 98 106 60 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 233 button "Rota&ted 180°" 98 120 60 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 120 button "Layout" 6 140 156 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 121 combobox "" 12 152 86 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 122 button "La&yout..." 102 151 54 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 130 static "T&wo-sided:" 12 172 40 8
  control 131 combobox "" 54 170 72 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 133 button "?" 128 169 12 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 132 "ZEMBITMAP_CTL" "" 142 168 16 16 style WS_CHILD | WS_VISIBLE
  control 30 "ZEMLAYOUTPREVIEW_CTL" "" 168 8 78 72 style WS_CHILD | WS_VISIBLE | WS_BORDER
  control 31 static "" 168 84 78 16 style WS_CHILD | WS_VISIBLE | SS_LEFT
  control 33 static "" 168 100 78 8 style WS_CHILD | WS_VISIBLE | SS_LEFT
  control 32 static "" 168 110 78 16 style WS_CHILD | WS_VISIBLE | SS_LEFT
  control 150 "ZEMPAGE_REGION_CTL" "" 168 128 78 46 style WS_CHILD | WS_VISIBLE
  control 160 button "Mo&nochrome" 168 178 78 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 140 static "Sa&ved settings:" 6 206 100 8
  control 144 static "" 6 216 40 8 style WS_CHILD
  control 141 combobox "" 6 216 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 142 button "Sa&ve..." 110 215 44 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 143 button "De&lete" 156 215 44 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 20 button "&Default" 202 215 44 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 60 "ZEMBITMAP_CTL" "" 168 194 36 12 style WS_CHILD | WS_VISIBLE
  control 70 static "" 6 194 100 8 style WS_CHILD | SS_NOTIFY
  control 442 button "&About..." 206 194 40 13 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
}

# The job options page: quality, toner save, job type, output, copies and scaling, print mode,
# and the buttons of the watermark, overlay and print options dialogs. The resolution radios come
# in three sets and the toner-save choice in two forms, one per model class; the page shows one.
dialog 200 {
  caption "Job Options"
  position 0 0 252 240
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 210 button "Print quality" 6 4 118 62 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 211 "ZEMBITMAP_CTL" "" 92 16 26 26 style WS_CHILD | WS_VISIBLE
  control 212 button "&Fast (300 dpi)" 12 16 78 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 213 button "&Normal (600 dpi)" 12 28 78 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 214 button "F&ine (1200 dpi)" 12 40 78 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 215 button "300 dpi" 12 16 78 10 style WS_CHILD | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 216 button "600 dpi" 12 28 78 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 217 button "1200 dpi" 12 40 78 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 218 button "1200 x 2400 dpi" 12 52 78 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 236 button "600 dpi" 12 16 78 10 style WS_CHILD | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 237 button "1200 dpi" 12 28 78 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 382 button "Colour en&hancement" 12 52 78 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2570 button "Economy" 128 4 118 62 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 219 button "&Toner save" 134 16 100 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2571 button "Off" 144 28 90 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2572 button "Light" 144 40 90 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 2573 button "Strong" 144 52 90 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 267 static "Toner save:" 134 18 50 8 style WS_CHILD
  control 268 combobox "" 134 30 106 80 style WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 220 button "Job type" 6 70 118 64 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 221 button "N&ormal print" 12 82 80 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 222 button "&Proof and hold" 12 94 80 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 223 button "Secure p&rint" 12 106 80 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 224 button "Store &job" 12 118 58 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 225 button "Se&ttings..." 72 116 48 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 240 button "Output" 128 70 118 64 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 241 static "Output &bin:" 134 84 48 8
  control 242 combobox "" 184 82 56 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 243 static "St&aple:" 134 102 48 8
  control 245 combobox "" 184 100 56 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 226 static "&Copies:" 134 120 30 8
  control 227 edit "1" 164 118 22 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER
  control 228 "msctls_updown32" "" 186 118 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 229 button "Co&llate" 198 119 46 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 250 static "&Scaling:" 12 142 40 8
  control 252 edit "100" 54 140 28 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER
  control 253 "msctls_updown32" "" 82 140 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 251 static "%" 94 142 8 8
  control 254 static "(25 - 400)" 104 142 40 8
  control 2688 button "Print mode" 150 136 96 36 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2689 button "Sta&ndard" 156 148 84 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2690 button "&Graphics" 156 160 84 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 260 button "&Watermark..." 6 158 68 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 261 button "O&verlay..." 78 158 68 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 262 button "Print Opt&ions..." 6 176 68 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 264 button "Job &Information..." 78 176 68 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 265 static "" 150 178 96 8 style WS_CHILD
  control 441 static "" 150 186 96 8 style WS_CHILD
  control 60 "ZEMBITMAP_CTL" "" 6 216 36 10 style WS_CHILD | WS_VISIBLE
  control 70 static "" 46 218 100 8 style WS_CHILD | SS_NOTIFY
  control 20 button "&Default" 202 214 44 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
}

# The colour page: colour mode, sample picture, halftone and black finish at the top; colour
# adjustment with brightness and saturation, or in monochrome the grey group in their place;
# dithering below.
dialog 301 {
  caption "Colour"
  position 0 0 252 240
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 310 button "Colour mode" 6 4 118 98 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 311 button "&Automatic" 12 16 100 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 312 button "&Colour (matched)" 12 28 100 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 314 button "Colour (&vivid)" 12 40 100 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 315 button "Colour (&photo)" 12 52 100 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 313 button "&Monochrome" 12 64 100 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 316 static "" 12 76 100 8 style WS_CHILD
  control 327 button "Colour &density" 12 76 100 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1224 button "Black o&verprint" 12 88 100 10 style WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX
  control 320 "ZEMBITMAP_CTL" "" 128 8 56 44 style WS_CHILD | WS_VISIBLE | WS_BORDER | 0x4000
  control 330 button "Halftone" 188 4 58 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 331 button "&Text" 192 14 52 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 332 button "&Photo" 192 26 52 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 333 button "&Graphics" 192 38 52 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 370 button "Black finish" 128 54 118 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 374 "ZEMBITMAP_CTL" "" 214 64 26 30 style WS_CHILD | WS_VISIBLE
  control 371 button "&Composite" 134 64 78 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 372 button "&Pure black" 134 76 78 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 373 button "&Rich black" 134 88 78 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 340 button "Colour adjustment" 6 104 118 76 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 341 button "&None" 12 116 50 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 342 button "&Matching:" 12 128 50 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 346 combobox "" 64 127 56 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 343 button "" 12 140 50 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 344 button "&Screen" 12 140 50 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 345 button "&User:" 12 152 50 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 347 combobox "" 64 151 56 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 350 button "Brightness and saturation" 128 104 118 76 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 351 static "&Brightness:" 134 116 60 8
  control 352 edit "0" 214 114 26 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER
  control 354 "ZEMBITMAP_CTL" "" 134 128 8 14 style WS_CHILD | WS_VISIBLE
  control 353 "msctls_trackbar32" "" 142 128 90 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 355 "ZEMBITMAP_CTL" "" 232 128 8 14 style WS_CHILD | WS_VISIBLE
  control 356 static "Sa&turation:" 134 146 60 8
  control 357 edit "0" 214 144 26 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER
  control 361 "ZEMBITMAP_CTL" "" 134 158 8 14 style WS_CHILD | WS_VISIBLE
  control 358 "msctls_trackbar32" "" 142 158 90 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 362 "ZEMBITMAP_CTL" "" 232 158 8 14 style WS_CHILD | WS_VISIBLE
  control 2606 button "Greyscale adjustment" 128 104 118 76 style WS_CHILD | BS_GROUPBOX
  control 2607 static "&Brightness:" 134 116 60 8 style WS_CHILD
  control 2609 edit "0" 214 114 26 12 style WS_CHILD | WS_TABSTOP | WS_BORDER
  control 359 "ZEMBITMAP_CTL" "" 134 158 8 14 style WS_CHILD
  control 2610 "msctls_trackbar32" "" 142 128 90 14 style WS_CHILD | WS_TABSTOP | 0x0001
  control 360 "ZEMBITMAP_CTL" "" 232 158 8 14 style WS_CHILD
  control 2611 static "&Contrast:" 134 146 60 8 style WS_CHILD
  control 2613 edit "0" 214 144 26 12 style WS_CHILD | WS_TABSTOP | WS_BORDER
  control 2616 "ZEMBITMAP_CTL" "" 12 172 8 14 style WS_CHILD
  control 2614 "msctls_trackbar32" "" 142 158 90 14 style WS_CHILD | WS_TABSTOP | 0x0001
  control 2617 "ZEMBITMAP_CTL" "" 110 172 8 14 style WS_CHILD
  control 2621 static "Dithering:" 12 116 60 8 style WS_CHILD
  control 2624 button "Fine" 12 128 50 10 style WS_CHILD | WS_DISABLED | WS_GROUP | BS_AUTORADIOBUTTON
  control 2625 button "Smooth" 12 140 50 10 style WS_CHILD | WS_DISABLED | BS_AUTORADIOBUTTON
  control 2626 button "Standard" 66 128 54 10 style WS_CHILD | WS_DISABLED | WS_GROUP | BS_AUTORADIOBUTTON
  control 2627 button "Light" 66 140 54 10 style WS_CHILD | WS_DISABLED | BS_AUTORADIOBUTTON
  control 2628 button "Dark" 66 152 54 10 style WS_CHILD | WS_DISABLED | BS_AUTORADIOBUTTON
  control 2615 static "-" 134 172 8 8 style WS_CHILD
  control 2618 static "+" 232 172 8 8 style WS_CHILD
  control 2593 button "Dithering" 6 184 76 42 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2594 button "F&ine" 12 196 64 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2595 button "S&mooth" 12 210 64 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 2597 button "Density" 86 184 76 42 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2598 button "Lig&ht" 92 194 64 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2599 button "Stan&dard" 92 204 64 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 2600 button "Dar&k" 92 214 64 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 2629 button "No &greyscale" 166 184 80 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 380 button "Colour..." 166 196 30 13 style WS_CHILD | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON
  control 2698 static "" 134 100 8 8 style WS_CHILD
  control 2699 static "" 144 100 8 8 style WS_CHILD
  control 60 "ZEMBITMAP_CTL" "" 166 198 30 10 style WS_CHILD | WS_VISIBLE
  control 50 button "&Help" 198 196 48 13 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 20 button "&Default" 166 211 80 13 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 21 button "Defaults for &All" 166 226 80 13 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 141 combobox "" 6 230 80 60 style WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 70 static "" 6 230 80 8 style WS_CHILD | SS_NOTIFY
}

# The device page of the printer-properties sheet: the installed options with the printer's
# picture, the network-extension group (shown when its library is loaded), spool check and about.
dialog 400 {
  caption "Device Settings"
  position 0 0 252 240
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 2801 button "Installed options" 6 4 150 132 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 410 static "Select the units installed in the printer." 12 16 138 16
  control 411 static "Paper &trays:" 12 38 60 8
  control 412 edit "1" 76 36 20 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER
  control 413 "msctls_updown32" "" 96 36 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 2749 button "&Lower tray" 12 54 138 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2750 button "&Multi-purpose feeder" 12 66 138 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 414 button "&Duplex unit" 12 80 138 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 415 button "&Hard disk" 12 94 138 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 416 button "Job &spooling" 22 106 128 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 417 button "&Finisher" 12 120 138 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 420 "ZEMBITMAP_CTL" "" 162 8 84 104 style WS_CHILD | WS_VISIBLE | WS_BORDER
  control 60 "ZEMBITMAP_CTL" "" 162 118 84 14 style WS_CHILD | WS_VISIBLE
  control 430 button "Network" 6 140 240 56 style WS_CHILD | BS_GROUPBOX
  control 431 "SysListView32" "" 12 152 160 40 style WS_CHILD | WS_TABSTOP | WS_BORDER | 0x0001
  control 432 button "&Read from Printer" 176 152 64 14 style WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON
  control 650 static "" 176 170 64 16 style WS_CHILD
  control 441 static "" 6 218 100 8 style WS_CHILD
  control 440 button "Spool &Check..." 110 214 66 14 style WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON
  control 442 button "&About..." 180 214 66 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
}

language 0x0407  # German

dialog 100 {
  caption "Grundeinstellungen"
  position 0 0 252 240
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 110 button "Papier" 6 4 156 84 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 111 static "Papier&format:" 12 18 50 8
  control 112 combobox "" 64 16 92 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 113 static "Papier&quelle:" 12 34 50 8
  control 114 combobox "" 64 32 92 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 115 static "&Medientyp:" 12 50 50 8
  control 116 combobox "" 64 48 92 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 117 button "Papier&optionen..." 84 66 72 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 230 button "Ausrichtung" 6 92 156 44 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 235 "ZEMBITMAP_CTL" "" 12 104 24 26 style WS_CHILD | WS_VISIBLE
  control 231 button "&Hochformat" 42 106 52 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 232 button "&Querformat" 42 120 52 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 234 button "&180° gedreht" 98 106 60 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 233 button "180° ge&dreht" 98 120 60 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 120 button "Layout" 6 140 156 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 121 combobox "" 12 152 86 120 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 122 button "La&yout..." 102 151 54 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 130 static "&Duplex:" 12 172 40 8
  control 131 combobox "" 54 170 72 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 133 button "?" 128 169 12 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 132 "ZEMBITMAP_CTL" "" 142 168 16 16 style WS_CHILD | WS_VISIBLE
  control 30 "ZEMLAYOUTPREVIEW_CTL" "" 168 8 78 72 style WS_CHILD | WS_VISIBLE | WS_BORDER
  control 31 static "" 168 84 78 16 style WS_CHILD | WS_VISIBLE | SS_LEFT
  control 33 static "" 168 100 78 8 style WS_CHILD | WS_VISIBLE | SS_LEFT
  control 32 static "" 168 110 78 16 style WS_CHILD | WS_VISIBLE | SS_LEFT
  control 150 "ZEMPAGE_REGION_CTL" "" 168 128 78 46 style WS_CHILD | WS_VISIBLE
  control 160 button "S&chwarzweiß" 168 178 78 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 140 static "Gespeicherte &Einstellungen:" 6 206 100 8
  control 144 static "" 6 216 40 8 style WS_CHILD
  control 141 combobox "" 6 216 100 100 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 142 button "S&peichern..." 110 215 44 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 143 button "&Löschen" 156 215 44 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 20 button "&Standard" 202 215 44 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 60 "ZEMBITMAP_CTL" "" 168 194 36 12 style WS_CHILD | WS_VISIBLE
  control 70 static "" 6 194 100 8 style WS_CHILD | SS_NOTIFY
  control 442 button "&Info..." 206 194 40 13 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
}

dialog 200 {
  caption "Auftragsoptionen"
  position 0 0 252 240
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 210 button "Druckqualität" 6 4 118 62 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 211 "ZEMBITMAP_CTL" "" 92 16 26 26 style WS_CHILD | WS_VISIBLE
  control 212 button "&Schnell (300 dpi)" 12 16 78 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 213 button "&Normal (600 dpi)" 12 28 78 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 214 button "&Fein (1200 dpi)" 12 40 78 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 215 button "300 dpi" 12 16 78 10 style WS_CHILD | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 216 button "600 dpi" 12 28 78 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 217 button "1200 dpi" 12 40 78 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 218 button "1200 x 2400 dpi" 12 52 78 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 236 button "600 dpi" 12 16 78 10 style WS_CHILD | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 237 button "1200 dpi" 12 28 78 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 382 button "Farb&verbesserung" 12 52 78 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2570 button "Sparmodus" 128 4 118 62 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 219 button "&Tonersparen" 134 16 100 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2571 button "Aus" 144 28 90 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2572 button "Leicht" 144 40 90 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 2573 button "Stark" 144 52 90 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 267 static "Tonersparen:" 134 18 50 8 style WS_CHILD
  control 268 combobox "" 134 30 106 80 style WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 220 button "Auftragsart" 6 70 118 64 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 221 button "N&ormaler Druck" 12 82 80 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 222 button "&Probedruck" 12 94 80 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 223 button "Ve&rtraulich" 12 106 80 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 224 button "&Speichern" 12 118 58 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 225 button "&Optionen..." 72 116 48 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 240 button "Ausgabe" 128 70 118 64 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 241 static "Ausgabe&fach:" 134 84 48 8
  control 242 combobox "" 184 82 56 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 243 static "&Heften:" 134 102 48 8
  control 245 combobox "" 184 100 56 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 226 static "&Kopien:" 134 120 30 8
  control 227 edit "1" 164 118 22 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER
  control 228 "msctls_updown32" "" 186 118 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 229 button "Sor&tieren" 198 119 46 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 250 static "S&kalierung:" 12 142 40 8
  control 252 edit "100" 54 140 28 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER
  control 253 "msctls_updown32" "" 82 140 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 251 static "%" 94 142 8 8
  control 254 static "(25 - 400)" 104 142 40 8
  control 2688 button "Druckmodus" 150 136 96 36 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2689 button "Sta&ndard" 156 148 84 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2690 button "&Grafik" 156 160 84 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 260 button "&Wasserzeichen..." 6 158 68 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 261 button "Ü&berlagerung..." 78 158 68 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 262 button "Druck&optionen..." 6 176 68 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 264 button "Auftrags&info..." 78 176 68 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 265 static "" 150 178 96 8 style WS_CHILD
  control 441 static "" 150 186 96 8 style WS_CHILD
  control 60 "ZEMBITMAP_CTL" "" 6 216 36 10 style WS_CHILD | WS_VISIBLE
  control 70 static "" 46 218 100 8 style WS_CHILD | SS_NOTIFY
  control 20 button "&Standard" 202 214 44 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
}

dialog 301 {
  caption "Farbe"
  position 0 0 252 240
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 310 button "Farbmodus" 6 4 118 98 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 311 button "&Automatisch" 12 16 100 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 312 button "&Farbe (abgestimmt)" 12 28 100 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 314 button "Farbe (&lebhaft)" 12 40 100 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 315 button "Farbe (&Foto)" 12 52 100 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 313 button "&Schwarzweiß" 12 64 100 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 316 static "" 12 76 100 8 style WS_CHILD
  control 327 button "Farb&dichte" 12 76 100 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 1224 button "Schwarz über&drucken" 12 88 100 10 style WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX
  control 320 "ZEMBITMAP_CTL" "" 128 8 56 44 style WS_CHILD | WS_VISIBLE | WS_BORDER | 0x4000
  control 330 button "Halbton" 188 4 58 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 331 button "&Text" 192 14 52 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 332 button "&Foto" 192 26 52 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 333 button "&Grafik" 192 38 52 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 370 button "Schwarzdruck" 128 54 118 48 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 374 "ZEMBITMAP_CTL" "" 214 64 26 30 style WS_CHILD | WS_VISIBLE
  control 371 button "&Zusammengesetzt" 134 64 78 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 372 button "&Reines Schwarz" 134 76 78 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 373 button "&Tiefschwarz" 134 88 78 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 340 button "Farbanpassung" 6 104 118 76 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 341 button "&Keine" 12 116 50 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 342 button "&Abgleich:" 12 128 50 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 346 combobox "" 64 127 56 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 343 button "" 12 140 50 10 style WS_CHILD | BS_AUTORADIOBUTTON
  control 344 button "&Bildschirm" 12 140 50 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 345 button "&Benutzer:" 12 152 50 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 347 combobox "" 64 151 56 80 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 350 button "Helligkeit und Sättigung" 128 104 118 76 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 351 static "&Helligkeit:" 134 116 60 8
  control 352 edit "0" 214 114 26 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER
  control 354 "ZEMBITMAP_CTL" "" 134 128 8 14 style WS_CHILD | WS_VISIBLE
  control 353 "msctls_trackbar32" "" 142 128 90 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 355 "ZEMBITMAP_CTL" "" 232 128 8 14 style WS_CHILD | WS_VISIBLE
  control 356 static "Sä&ttigung:" 134 146 60 8
  control 357 edit "0" 214 144 26 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER
  control 361 "ZEMBITMAP_CTL" "" 134 158 8 14 style WS_CHILD | WS_VISIBLE
  control 358 "msctls_trackbar32" "" 142 158 90 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001
  control 362 "ZEMBITMAP_CTL" "" 232 158 8 14 style WS_CHILD | WS_VISIBLE
  control 2606 button "Graustufenanpassung" 128 104 118 76 style WS_CHILD | BS_GROUPBOX
  control 2607 static "&Helligkeit:" 134 116 60 8 style WS_CHILD
  control 2609 edit "0" 214 114 26 12 style WS_CHILD | WS_TABSTOP | WS_BORDER
  control 359 "ZEMBITMAP_CTL" "" 134 158 8 14 style WS_CHILD
  control 2610 "msctls_trackbar32" "" 142 128 90 14 style WS_CHILD | WS_TABSTOP | 0x0001
  control 360 "ZEMBITMAP_CTL" "" 232 158 8 14 style WS_CHILD
  control 2611 static "&Kontrast:" 134 146 60 8 style WS_CHILD
  control 2613 edit "0" 214 144 26 12 style WS_CHILD | WS_TABSTOP | WS_BORDER
  control 2616 "ZEMBITMAP_CTL" "" 12 172 8 14 style WS_CHILD
  control 2614 "msctls_trackbar32" "" 142 158 90 14 style WS_CHILD | WS_TABSTOP | 0x0001
  control 2617 "ZEMBITMAP_CTL" "" 110 172 8 14 style WS_CHILD
  control 2621 static "Rasterung:" 12 116 60 8 style WS_CHILD
  control 2624 button "Fein" 12 128 50 10 style WS_CHILD | WS_DISABLED | WS_GROUP | BS_AUTORADIOBUTTON
  control 2625 button "Glatt" 12 140 50 10 style WS_CHILD | WS_DISABLED | BS_AUTORADIOBUTTON
  control 2626 button "Standard" 66 128 54 10 style WS_CHILD | WS_DISABLED | WS_GROUP | BS_AUTORADIOBUTTON
  control 2627 button "Hell" 66 140 54 10 style WS_CHILD | WS_DISABLED | BS_AUTORADIOBUTTON
  control 2628 button "Dunkel" 66 152 54 10 style WS_CHILD | WS_DISABLED | BS_AUTORADIOBUTTON
  control 2615 static "-" 134 172 8 8 style WS_CHILD
  control 2618 static "+" 232 172 8 8 style WS_CHILD
  control 2593 button "Rasterung" 6 184 76 42 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2594 button "F&ein" 12 196 64 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2595 button "G&latt" 12 210 64 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 2597 button "Dichte" 86 184 76 42 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 2598 button "He&ll" 92 194 64 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON
  control 2599 button "Stan&dard" 92 204 64 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 2600 button "Dun&kel" 92 214 64 10 style WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON
  control 2629 button "&Keine Graustufen" 166 184 80 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 380 button "Farbe..." 166 196 30 13 style WS_CHILD | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON
  control 2698 static "" 134 100 8 8 style WS_CHILD
  control 2699 static "" 144 100 8 8 style WS_CHILD
  control 60 "ZEMBITMAP_CTL" "" 166 198 30 10 style WS_CHILD | WS_VISIBLE
  control 50 button "&Hilfe" 198 196 48 13 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 20 button "&Standard" 166 211 80 13 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 21 button "&Alle auf Standard" 166 226 80 13 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
  control 141 combobox "" 6 230 80 60 style WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST
  control 70 static "" 6 230 80 8 style WS_CHILD | SS_NOTIFY
}

dialog 400 {
  caption "Geräteeinstellungen"
  position 0 0 252 240
  style DS_SETFONT | WS_CHILD | WS_CAPTION
  font 8 400 0 1 "MS Shell Dlg"
  control 2801 button "Installierte Optionen" 6 4 150 132 style WS_CHILD | WS_VISIBLE | BS_GROUPBOX
  control 410 static "Wählen Sie die installierten Einheiten." 12 16 138 16
  control 411 static "Papier&fächer:" 12 38 60 8
  control 412 edit "1" 76 36 20 12 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER
  control 413 "msctls_updown32" "" 96 36 10 12 style WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS
  control 2749 button "&Unteres Fach" 12 54 138 10 style WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX
  control 2750 button "&Mehrzweckzufuhr" 12 66 138 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 414 button "&Duplexeinheit" 12 80 138 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 415 button "&Festplatte" 12 94 138 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 416 button "Auftrags&speicherung" 22 106 128 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 417 button "F&inisher" 12 120 138 10 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX
  control 420 "ZEMBITMAP_CTL" "" 162 8 84 104 style WS_CHILD | WS_VISIBLE | WS_BORDER
  control 60 "ZEMBITMAP_CTL" "" 162 118 84 14 style WS_CHILD | WS_VISIBLE
  control 430 button "Netzwerk" 6 140 240 56 style WS_CHILD | BS_GROUPBOX
  control 431 "SysListView32" "" 12 152 160 40 style WS_CHILD | WS_TABSTOP | WS_BORDER | 0x0001
  control 432 button "Vom Drucker &lesen" 176 152 64 14 style WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON
  control 650 static "" 176 170 64 16 style WS_CHILD
  control 441 static "" 6 218 100 8 style WS_CHILD
  control 440 button "Spool-&Prüfung..." 110 214 66 14 style WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON
  control 442 button "&Info..." 180 214 66 14 style WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
}

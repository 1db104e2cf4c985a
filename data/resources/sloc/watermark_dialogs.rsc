# BRNTSLOC: the watermark list dialog's title and the labels of its Default
# and Help buttons. Included by BRNTSLOC.rsc.

language 0x0409  # English (United States)
strings {
  2006  "Watermarks"
  2207  "Default"
  2209  "Help"
}

language 0x0407  # German (Germany)
strings {
  2006  "Wasserzeichen"
  2207  "Standard"
  2209  "Hilfe"
}

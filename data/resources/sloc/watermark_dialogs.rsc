# BRNTSLOC: the watermark list dialog's title and the labels of its Default
# and Help buttons. Included by BRNTSLOC.rsc.

language 0x0409  # English (United States)
strings {
  2006  "Watermarks"
}

language 0x0407  # German (Germany)
strings {
  2006  "Wasserzeichen"
}

# The module's own string table: the INI section and key names it writes,
# which must not change with the user's language, and the version dialog's
# notice line. Everything the user reads otherwise is in BRNTSLOC.
language 0x0409
strings {
  2038 "Watermark"
  2044 "Defined Overlay"
  2045 "Custom Colors"
  2105 "numDefine"
  2106 "PaperEntry"
  2107 "Paper%d"
  2108 "Printer driver customisation. All rights reserved."
}

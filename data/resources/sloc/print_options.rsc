# BRNTSLOC: the print options dialog's texts that no other dialog had yet: its
# title, two option names, the darker end of the darkness bar and the Default
# and Help buttons. Included by BRNTSLOC.rsc.

language 0x0409  # English (United States)
strings {
  2005  "Print Options"
  2416  "Dark"
  2600  "Greyscale"
}

language 0x0407  # German (Germany)
strings {
  2005  "Druckoptionen"
  2416  "Dunkel"
  2600  "Graustufen"
}

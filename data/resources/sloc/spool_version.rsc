# BRNTSLOC: the texts of the spool check dialog.
# Included by BRNTSLOC.rsc.

language 0x0409  # English (United States)
strings {
  10200 "There are enough free resources to spool."
  10201 "There is not enough free disk space to spool."
  10202 "There is not enough free memory to spool."
  10204 "Free some resources, or choose the other spool mode."
}

language 0x0407  # German (Germany)
strings {
  10200 "Es sind gen\u00FCgend freie Ressourcen zum Spoolen vorhanden."
  10201 "Der freie Speicherplatz reicht zum Spoolen nicht aus."
  10202 "Der freie Arbeitsspeicher reicht zum Spoolen nicht aus."
  10204 "Geben Sie Ressourcen frei oder w\u00E4hlen Sie den anderen Spool-Modus."
}

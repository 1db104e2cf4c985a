# BRNTSLOC: the setup page's labels and the texts of its paper options
# dialog that no other page shares. Included by BRNTSLOC.rsc.

language 0x0409  # English (United States)
strings {
  2300  "Paper"
  2302  "Orientation"
  2303  "&Portrait"
  2304  "&Landscape"
  2305  "Rotated &180°"
  2306  "&Media type:"
  2317  "Paper &source:"
  2319  "Paper si&ze:"
  4222  "T&wo-sided:"
  4240  "?"
  5315  "La&yout..."
  6551  "Mo&nochrome"
  7707  "Rota&ted 180°"
  9601  "Sa&ved settings:"
  9602  "Sa&ve..."
  9603  "De&lete"
  9700  "Paper &Options..."
  10003 "Some settings are made on the printer."
}

language 0x0407  # German (Germany)
strings {
  2300  "Papier"
  2302  "Ausrichtung"
  2303  "&Hochformat"
  2304  "&Querformat"
  2305  "Um &180° gedreht"
  2306  "&Medientyp:"
  2317  "Papier&quelle:"
  2319  "Papier&format:"
  4222  "&Beidseitig:"
  4240  "?"
  5315  "La&yout..."
  6551  "Schwar&zweiß"
  7707  "Um 180° ge&dreht"
  9601  "&Gespeicherte Einstellungen:"
  9602  "Spe&ichern..."
  9603  "&Löschen"
  9700  "Papier&optionen..."
  10003 "Einige Einstellungen werden am Drucker vorgenommen."
}

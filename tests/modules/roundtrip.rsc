# Resources for the round-trip tests. Each string block has its own set of
# languages, so that the lookups' language choices can be told apart.

language 0x0409
strings {
  1 "One"
  2 ""
  15 "Fifteen"
  37 "Thirty-seven"
}
rcdata "Table" { 1 2 3 4 5 }
rcdata 9 { 0xAA }
bitmap 1 "pictures/rgb24.bmp"
bitmap 2 "pictures/gap1.bmp"
icon 7 "pictures/two.ico"

# The dialogs come from a file of their own, read as if written here.
include "roundtrip_dialogs.rsc"

language 0x0407
strings {
  1 "Eins"
  15 "Fünfzehn"
  20 "Zwanzig"
}

language 0x0000
strings {
  20 "twenty (neutral)"
}

language 0x0007
strings {
  37 "Siebenunddreißig"
}

# Chinese, simplified and Hong Kong, for the language-match rules.
language 0x0804
strings { 48 "简体" }
language 0x0C04
strings { 48 "香港" }

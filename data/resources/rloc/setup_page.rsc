# BRNTRLOC: the setup page's own pictures: the orientation picture (upright
# or turned round, by orientation) and the two-sided picture. Included by
# BRNTRLOC.rsc.
language 0x0000
bitmap 120 "pictures/duplex_none.bmp"
bitmap 121 "pictures/duplex_long.bmp"
bitmap 122 "pictures/duplex_short.bmp"
bitmap 130 "pictures/orient_portrait.bmp"
bitmap 131 "pictures/orient_landscape.bmp"
bitmap 132 "pictures/orient_landscape_reversed.bmp"
bitmap 133 "pictures/orient_portrait_reversed.bmp"
# The logo of the document pages, older and newer models.
bitmap 330 "pictures/logo.bmp"
bitmap 331 "pictures/logo_new.bmp"

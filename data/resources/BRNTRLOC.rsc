# BRNTRLOC: the driver's dialog templates and pictures. The ids are what the
# plug-in asks for; the layouts and pictures are ours. Magenta (255, 0, 255)
# is the transparent colour of every picture.

# The pictures carry no text, so one language serves every user.
language 0x0000
bitmap 1 "pictures/logo.bmp"       # the logo
bitmap 4 "pictures/logo_new.bmp"   # the logo of newer models

# The rest of the library, one file per group of templates and pictures.
include "rloc/pages.rsc"
include "rloc/dialogs.rsc"
include "rloc/layout_preview.rsc"
include "rloc/paper_source.rsc"
include "rloc/watermark_preview.rsc"
include "rloc/device_dialogs.rsc"

include "rloc/setup_page.rsc"

include "rloc/color_page.rsc"

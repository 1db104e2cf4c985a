# The layout preview's sheet, cell frame and page pictures without its
# arrows and marks, for the preview's test of missing pictures.
language 0x0000
bitmap 340 "../../data/resources/pictures/layout/layout_340.bmp"
bitmap 360 "../../data/resources/pictures/layout/layout_360.bmp"
bitmap 601 "../../data/resources/pictures/layout/layout_601.bmp"
bitmap 602 "../../data/resources/pictures/layout/layout_602.bmp"

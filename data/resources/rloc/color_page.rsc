# BRNTRLOC: the colour page's pictures, drawn by scripts/draw-color-pictures.py.
# 8-bit pictures with a colour table, so that the sample's colour adjustment
# reaches them; magenta is transparent.
language 0x0000
bitmap 200 "pictures/color/sample_color.bmp"      # the colour sample
bitmap 221 "pictures/color/sample_vivid.bmp"      # the vivid colour sample
bitmap 210 "pictures/color/sample_grey.bmp"       # the monochrome sample
bitmap 380 "pictures/color/sample_dither_380.bmp" # smooth dithering, standard
bitmap 381 "pictures/color/sample_dither_381.bmp" # smooth, light
bitmap 382 "pictures/color/sample_dither_382.bmp" # smooth, dark
bitmap 383 "pictures/color/sample_dither_383.bmp" # fine dithering, standard
bitmap 384 "pictures/color/sample_dither_384.bmp" # fine, light
bitmap 385 "pictures/color/sample_dither_385.bmp" # fine, dark
bitmap 292 "pictures/color/finish_composite.bmp"  # black from the three colours
bitmap 293 "pictures/color/finish_black.bmp"      # black toner alone
bitmap 15 "pictures/color/end_dark.bmp"           # the sliders' ends: darker
bitmap 16 "pictures/color/end_light.bmp"          # brighter
bitmap 17 "pictures/color/end_flat.bmp"           # less contrast
bitmap 18 "pictures/color/end_steep.bmp"          # more contrast
bitmap 24 "pictures/color/end_dull.bmp"           # less saturation
bitmap 25 "pictures/color/end_vivid.bmp"          # more saturation

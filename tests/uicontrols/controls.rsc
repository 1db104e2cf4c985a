# Pictures for the bitmap control's tests; no class-name strings, so the
# controls register under their own names.
language 0x0409
bitmap 1 "pictures/ring8.bmp"
bitmap 2 "pictures/quarters24.bmp"

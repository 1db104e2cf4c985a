# BRNTRLOC: the pictures of the watermark preview. Included by BRNTRLOC.rsc;
# set the language before the first resource, since the including file's
# carries on here. pictures/watermark/make_pictures.py draws them.
language 0x0000
bitmap 634 "pictures/watermark/watermark_634.bmp"
bitmap 635 "pictures/watermark/watermark_635.bmp"
bitmap 636 "pictures/watermark/watermark_636.bmp"
bitmap 637 "pictures/watermark/watermark_637.bmp"

# A resource library that names the bitmap control's class itself.
language 0x0409
strings {
  5 "TstRenamedBitmap"
}

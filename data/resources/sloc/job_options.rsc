# BRNTSLOC: the texts of the job options page and of the job user name and
# PIN dialog's messages. Included by BRNTSLOC.rsc.

language 0x0409  # English (United States)
strings {
  7600  "Enter a user name, or let the printer use your login name."
  7601  "The PIN has four digits."
}

language 0x0407  # German (Germany)
strings {
  7600  "Geben Sie einen Benutzernamen ein, oder lassen Sie den Drucker Ihren Anmeldenamen verwenden."
  7601  "Die PIN hat vier Ziffern."
}

# The dialogs' tests link the dialogs library (and with it the controls).
set(BRNT_TEST_DEPS brnt_ui_dialogs)

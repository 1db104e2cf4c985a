# The dialogs' tests link the dialogs library (and with it the controls).
set(BRNT_TEST_DEPS brnt_ui_dialogs)
# The helpers' strings and templates, loaded at run time.
brnt_resource_library(TstDlgHelpers ${CMAKE_CURRENT_LIST_DIR}/helpers.rsc)

# The PrintCapabilities tests read the completed documents back with libxml2
# itself, not with the DOM they were written through; the conversion tests
# read the written tickets back through the filter's own ticket reader.
pkg_check_modules(UIPLUGIN_TEST_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
# The tests publish the hosts' core helper, as the print core would.
set(BRNT_TEST_DEPS brnt_ui_ptprovider brnt_preprocess printhost PkgConfig::UIPLUGIN_TEST_LIBXML2)
# Resource libraries that the language tests copy onto the test machine.
brnt_resource_library(TstLngLOC ${CMAKE_CURRENT_LIST_DIR}/lang_loc.rsc)
brnt_resource_library(TstLngDEU ${CMAKE_CURRENT_LIST_DIR}/lang_deu.rsc)
# The property-sheet tests play the dialogs' sheet handlers; the sheet finds
# this library as its information page.
list(APPEND BRNT_TEST_DEPS brnt_ui_dialogs)
brnt_resource_library(TstInfoPage ${CMAKE_CURRENT_LIST_DIR}/info_page.rsc)

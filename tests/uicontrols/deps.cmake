# The controls' tests link the controls library and load the resource
# libraries below at run time.
set(BRNT_TEST_DEPS brnt_ui_controls)
brnt_resource_library(TstCtlPictures ${CMAKE_CURRENT_LIST_DIR}/controls.rsc)
brnt_resource_library(TstCtlRenamed ${CMAKE_CURRENT_LIST_DIR}/renamed.rsc)
brnt_resource_library(TstLayoutPartial ${CMAKE_CURRENT_LIST_DIR}/layout_partial.rsc)

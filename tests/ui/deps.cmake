# A dialog library of the version dialog's shape as the window tests know it:
# seven items, the logo a bitmap static. The driver's own template has since
# taken the driver's bitmap control for its logo.
brnt_resource_library(TstVersionShape ${CMAKE_CURRENT_LIST_DIR}/version_shape.rsc)

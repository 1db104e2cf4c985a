# Resources compiled from a resource source (see tools/rescomp/SYNTAX.md).
#
# brnt_resource_library(NAME SOURCE) builds the resource-only library
# <bin>/NAME.so, which LoadLibraryExW opens as Windows opens a resource DLL.
# brnt_target_resources(TARGET SOURCE) gives a module its own resources, in
# its resource section, so that its exports stay what its code exports.

function(_brnt_compile_resources source out_var)
  set(placement ${ARGN})
  get_filename_component(abs ${source} ABSOLUTE)
  get_filename_component(stem ${source} NAME_WE)
  string(MD5 key "${abs}${placement}")
  string(SUBSTRING ${key} 0 8 key)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/resources/${stem}_${key}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/resources
    COMMAND $<TARGET_FILE:rescomp> ${abs} ${out} --depfile ${out}.d ${placement}
    DEPENDS rescomp ${abs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${source}"
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

function(brnt_resource_library name source)
  _brnt_compile_resources(${source} generated)
  add_library(${name} SHARED ${generated})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
endfunction()

function(brnt_target_resources target source)
  _brnt_compile_resources(${source} generated --section)
  target_sources(${target} PRIVATE ${generated})
endfunction()

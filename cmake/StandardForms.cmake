# Turns the table of built-in forms (tab-separated: DMPAPER id, name, width
# and height in micrometres) into a C++ source, checking that the ids run
# from 1 without a gap, since callers index the form list by id - 1.
#   cmake -DIN=standard-forms.tsv -DOUT=standard_forms.cpp -P StandardForms.cmake
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(body "")
set(expected 1)
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+)\t([^\t\"\\\\]+)\t([0-9]+)\t([0-9]+)$")
    message(FATAL_ERROR "${IN}: malformed row: ${line}")
  endif()
  set(id ${CMAKE_MATCH_1})
  if(NOT id EQUAL expected)
    message(FATAL_ERROR "${IN}: DMPAPER id ${id} where ${expected} was expected")
  endif()
  if(CMAKE_MATCH_3 EQUAL 0 OR CMAKE_MATCH_4 EQUAL 0)
    message(FATAL_ERROR "${IN}: form ${id} has no size")
  endif()
  string(APPEND body "    {${id}, u\"${CMAKE_MATCH_2}\", ${CMAKE_MATCH_3}, ${CMAKE_MATCH_4}},\n")
  math(EXPR expected "${expected} + 1")
endforeach()
math(EXPR count "${expected} - 1")
file(WRITE "${OUT}.tmp"
  "// Generated from data/forms/standard-forms.tsv; do not edit.\n"
  "#include \"spooler/spooler_forms.h\"\n\n"
  "namespace winplat::detail {\n\n"
  "const StandardForm kStandardForms[] = {\n${body}};\n"
  "const size_t kStandardFormCount = ${count};\n\n"
  "}  // namespace winplat::detail\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")

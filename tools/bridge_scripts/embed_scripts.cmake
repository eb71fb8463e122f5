# Turns the page bridge's .js files into C++ string data.
# Usage: cmake -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DSCRIPTS="<a.js;b.js>" -P embed_scripts.cmake
# Each script `name.js` becomes `extern const std::string_view name_script`.
set(text "// Generated from the bridge's .js files; do not edit.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
foreach(script IN LISTS SCRIPTS)
  get_filename_component(name "${script}" NAME_WE)
  file(READ "${script}" content)
  string(FIND "${content}" ")KESTAJS\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${script} holds the raw string delimiter")
  endif()
  string(APPEND text "extern const std::string_view ${name}_script;\n")
  string(APPEND text "const std::string_view ${name}_script = R\"KESTAJS(${content})KESTAJS\";\n")
endforeach()
string(APPEND text "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

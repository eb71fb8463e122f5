pkg_check_modules(LINTAVEL_URLPATTERN_ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(LINTAVEL_URLPATTERN_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
target_sources(lintavel_base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/canonicalize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/component_matcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constructor_string_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ecmascript_regexp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_tokenizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regexp_matcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unicode_property.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unicode_property_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_pattern.cpp)
target_link_libraries(lintavel_base PUBLIC PkgConfig::LINTAVEL_URLPATTERN_ICU)
target_link_libraries(lintavel_base PRIVATE PkgConfig::LINTAVEL_URLPATTERN_PCRE2)

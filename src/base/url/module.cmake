pkg_check_modules(LINTAVEL_ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_sources(lintavel_base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/percent_encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_url.cpp)
target_link_libraries(lintavel_base PUBLIC PkgConfig::LINTAVEL_ICU_UC)

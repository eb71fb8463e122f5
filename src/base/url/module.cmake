pkg_check_modules(LINTAVEL_ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_sources(lintavel_base PRIVATE ${CMAKE_CURRENT_LIST_DIR}/web_url.cpp)
target_link_libraries(lintavel_base PUBLIC PkgConfig::LINTAVEL_ICU_UC)

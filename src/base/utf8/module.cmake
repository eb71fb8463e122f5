target_sources(lintavel_base PRIVATE ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp ${CMAKE_CURRENT_LIST_DIR}/utf8_lossy.cpp)

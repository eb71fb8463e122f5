target_sources(lintavel_base PRIVATE ${CMAKE_CURRENT_LIST_DIR}/z85.cpp)

target_sources(lintavel_base PRIVATE ${CMAKE_CURRENT_LIST_DIR}/io_error.cpp ${CMAKE_CURRENT_LIST_DIR}/files.cpp)

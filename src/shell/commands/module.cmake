target_sources(lintavel_shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/update_link.cpp ${CMAKE_CURRENT_LIST_DIR}/blank_text.cpp)

target_sources(lintavel_config PRIVATE ${CMAKE_CURRENT_LIST_DIR}/grant_resolution.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/grant_table.cpp)

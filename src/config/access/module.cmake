target_sources(lintavel_config PRIVATE ${CMAKE_CURRENT_LIST_DIR}/call_origin.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/access_authority.cpp)

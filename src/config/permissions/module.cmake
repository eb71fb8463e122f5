target_sources(lintavel_config PRIVATE ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/built_in_permissions.cpp)

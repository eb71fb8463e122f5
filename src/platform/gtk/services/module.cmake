target_sources(lintavel_platform_gtk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/notifications.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/credentials.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/open_link.cpp)

target_sources(lintavel_platform_headless PRIVATE ${CMAKE_CURRENT_LIST_DIR}/headless_shell.cpp
                                                  ${CMAKE_CURRENT_LIST_DIR}/fake_services.cpp)

target_sources(lintavel_shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/command_call.cpp)

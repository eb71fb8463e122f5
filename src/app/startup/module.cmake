target_sources(lintavel_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/assemble.cpp ${CMAKE_CURRENT_LIST_DIR}/setup.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/run.cpp)

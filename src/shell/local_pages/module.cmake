target_sources(lintavel_shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/local_pages.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/content_sniff.cpp)

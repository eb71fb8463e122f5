target_sources(lintavel_platform_gtk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gtk_backend.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/native_windows.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/page_events.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/scheme_requests.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/script_evaluation.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/tray_building.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/portable_address.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/window_events.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/window_geometry.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/web_view_input.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/tray_registration.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/exit_signals.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/bus_departure.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/host_message_reply.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/ipc_request_body.cpp)

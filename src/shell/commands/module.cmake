target_sources(lintavel_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/auth_token.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blank_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/credential_error_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notification.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_link.cpp)

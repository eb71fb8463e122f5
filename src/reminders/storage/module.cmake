target_sources(lintavel_reminders PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_data_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reminders_file.cpp)

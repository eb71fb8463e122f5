target_sources(lintavel_reminders PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reminder_tick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reminder_thread.cpp)

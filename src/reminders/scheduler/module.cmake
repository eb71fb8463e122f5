target_sources(lintavel_reminders PRIVATE ${CMAKE_CURRENT_LIST_DIR}/reminder_scheduler.cpp)

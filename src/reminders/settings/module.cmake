target_sources(lintavel_reminders PRIVATE ${CMAKE_CURRENT_LIST_DIR}/task_reminder_settings.cpp)

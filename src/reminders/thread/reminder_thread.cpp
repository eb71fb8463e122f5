#include "reminders/thread/reminder_thread.hpp"

#include <system_error>
#include <thread>

#include "reminders/storage/reminders_file.hpp"

namespace lintavel {

void process_due_reminders(const ShellHandle& handle, DesktopReminderScheduler& scheduler,
                           const ReminderNotifier& notify) {
  const ReminderTickServices services{
      .clock = &now_epoch_millis,
      .save = [&] { return save_reminders(handle, scheduler); },
      .notify = notify,
  };
  process_due_reminders(scheduler, services);
}

void reminder_thread_loop(ShellHandle handle, std::shared_ptr<DesktopReminderScheduler> scheduler,
                          ReminderNotifier notify) {
  for (;;) {
    process_due_reminders(handle, *scheduler, notify);
    std::this_thread::sleep_for(kReminderTickPause);
  }
}

Status start_reminder_thread(const ShellHandle& handle, std::shared_ptr<DesktopReminderScheduler> scheduler,
                             ReminderNotifier notify) {
  try {
    std::thread(reminder_thread_loop, handle, std::move(scheduler), std::move(notify)).detach();
  } catch (const std::system_error& error) {
    return make_error(std::string("failed to spawn thread: ") + error.what());
  }
  return ok_status();
}

}  // namespace lintavel

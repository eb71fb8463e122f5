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
    try {
      process_due_reminders(handle, *scheduler, notify);
    } catch (...) {
      // The thread ends as a holder that failed: the table's lock is poisoned (a failure while the
      // tick held it has poisoned it already), so the commands answer that the reminders are gone
      // for this run, while the window and every other command go on.
      scheduler->table().poison();
      return;
    }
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

#include <libnotify/notify.h>
#include <pthread.h>

#include <exception>
#include <system_error>
#include <thread>

#include "base/utf8/utf8_lossy.hpp"
#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/services/desktop_services.hpp"

namespace lintavel::gtk {

const char* freedesktop_sound_name(std::string_view sound_name) {
  struct Known {
    std::string_view name;
    const char* sound;
  };
  static constexpr Known known[] = {
      {"Default", "message"},         {"IM", "message-new-instant"},
      {"Mail", "message-new-email"},  {"Reminder", "alarm-clock-elapsed"},
      {"SMS", "message-new-instant"},
  };
  for (const auto& entry : known) {
    if (entry.name == sound_name) return entry.sound;
  }
  return nullptr;
}

LibnotifyService::LibnotifyService(std::string app_name) : queue_(std::make_shared<Queue>()) {
  queue_->app_name = std::move(app_name);
}

LibnotifyService::~LibnotifyService() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
  }
  queue_->wake.notify_all();
}

Status LibnotifyService::post_notification(NotificationRequest request) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->requests.push_back(std::move(request));
    if (!queue_->worker_started) {
      try {
        // Detached: the process does not wait for a notification server at its end.
        std::thread([queue = queue_] { work(queue); }).detach();
        queue_->worker_started = true;
      } catch (const std::system_error&) {
        // No thread to show it: this notification is lost, like one the server refuses, and the
        // next one tries to start the worker again.
        queue_->requests.pop_back();
        return ok_status();
      }
    }
  }
  queue_->wake.notify_one();
  return ok_status();
}

void LibnotifyService::work(const std::shared_ptr<Queue>& queue) {
  // Named so that it can be told apart from the threads the process's libraries start.
  (void)pthread_setname_np(pthread_self(), worker_thread_name);
  bool initialised = false;
  for (;;) {
    NotificationRequest request;
    {
      std::unique_lock lock(queue->mutex);
      queue->wake.wait(lock, [&] { return queue->stopping || !queue->requests.empty(); });
      if (queue->stopping) return;
      request = std::move(queue->requests.front());
      queue->requests.pop_front();
    }
    if (!initialised) initialised = notify_init(queue->app_name.c_str());
    if (!initialised) continue;
    try {
      show(request);
    } catch (const std::exception&) {
      // Nothing here may end the process through a detached thread: a notification that cannot be
      // built (no memory for its texts) is dropped, and the worker goes on with the next one.
    }
  }
}

void LibnotifyService::show(const NotificationRequest& request) {
  // The texts go on as C strings and D-Bus strings, neither of which can hold a NUL: a NUL is
  // shown as U+FFFD rather than cutting the text short there.
  const std::string title = replace_nul_characters(request.title);
  const std::string body = replace_nul_characters(request.body);
  ObjectRef<NotifyNotification> notification =
      ObjectRef<NotifyNotification>::adopt(notify_notification_new(title.c_str(), body.c_str(), nullptr));
  if (const char* sound = freedesktop_sound_name(request.sound_name)) {
    notify_notification_set_hint(notification.get(), "sound-name", g_variant_new_string(sound));
  } else {
    notify_notification_set_hint(notification.get(), "suppress-sound", g_variant_new_boolean(TRUE));
  }
  GError* raw_error = nullptr;
  // What the server does with it is not the caller's concern: errors are dropped.
  notify_notification_show(notification.get(), &raw_error);
  OwnedError error(raw_error);
}

}  // namespace lintavel::gtk

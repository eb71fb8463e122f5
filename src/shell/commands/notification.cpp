/*
 * Builds one notification request with the fixed sound name and posts it through the notification
 * service registered with the shell.
 */
#include "shell/commands/notification.hpp"

#include <utility>

namespace lintavel {

Status show_notification(const ShellHandle& handle, std::string title, std::string body) {
  const auto service = get_state<NotificationService>(handle);
  // Fails with this text when no notification service was registered.
  if (!service) return make_error("notification service is not available");
  NotificationRequest request = new_notification_request();
  request.title = std::move(title);
  request.body = std::move(body);
  request.sound_name = notification_sound_name;
  return service->post_notification(std::move(request));
}

Status show_desktop_notification(const ShellHandle& handle, std::string title, std::string body) {
  return show_notification(handle, std::move(title), std::move(body));
}

}  // namespace lintavel

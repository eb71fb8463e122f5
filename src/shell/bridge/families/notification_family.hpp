// The notification family: what the page's Notification shim calls.
#pragma once

#include <functional>
#include <memory>

#include "platform/services.hpp"
#include "shell/bridge/page_bridge.hpp"

namespace lintavel {

class NotificationFamily final : public CommandFamily {
 public:
  // The shell's notification service, or null when it has none.
  using ServiceLookup = std::function<std::shared_ptr<NotificationService>()>;
  explicit NotificationFamily(ServiceLookup service) : service_(std::move(service)) {}

  [[nodiscard]] std::string_view name() const override { return "notification"; }
  [[nodiscard]] std::optional<CommandReply> handle(std::string_view command,
                                                   const CommandCall& call) override;

 private:
  [[nodiscard]] CommandReply notify(const CommandCall& call);
  ServiceLookup service_;
};

}  // namespace lintavel

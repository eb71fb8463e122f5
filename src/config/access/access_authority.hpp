// The access check: decides from the grant table whether a page may make a command call.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "config/access/call_origin.hpp"
#include "config/grants/grant_table.hpp"
#include "config/permissions/permissions.hpp"

namespace lintavel {

// Command the bridge uses to fetch parked channel data; never refused.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__KESTA_CHANNEL__|fetch";

// Scope values built for one scope id on first use; nothing in this application asks for them.
struct ScopeCache {
  std::optional<ResolvedScope> built;
};

class AccessAuthority {
 public:
  // The grants of one command key, each list null when the table has none.
  struct CommandGrants {
    const std::vector<CommandGrant>* denied = nullptr;
    const std::vector<CommandGrant>* allowed = nullptr;
  };

  // A copy indexes its own table; a move keeps the table's nodes, and with them the index.
  AccessAuthority(const AccessAuthority& other);
  AccessAuthority(AccessAuthority&&) noexcept = default;
  AccessAuthority& operator=(const AccessAuthority& other);
  AccessAuthority& operator=(AccessAuthority&&) noexcept = default;
  ~AccessAuthority() = default;

  // The key's grants, found by hashing the whole name (byte for byte); both null for an unknown name.
  [[nodiscard]] CommandGrants grants_of(std::string_view command) const noexcept;

  // Kept whole for the life of the process; decisions read only the grant table.
  [[nodiscard]] const PermissionCatalogue& catalogue() const noexcept { return catalogue_; }
  [[nodiscard]] const GrantTable& grants() const noexcept { return grants_; }
  [[nodiscard]] bool app_manifest_present() const noexcept { return grants_.app_manifest_present; }
  [[nodiscard]] const std::map<std::uint64_t, ScopeCache>& scope_caches() const noexcept {
    return scope_caches_;
  }
  [[nodiscard]] const ScopeCache& global_scope_cache() const noexcept { return global_scope_cache_; }

 private:
  friend AccessAuthority new_access_authority(PermissionCatalogue catalogue, GrantTable grants);
  AccessAuthority(PermissionCatalogue catalogue, GrantTable grants);
  void index_grants();

  PermissionCatalogue catalogue_;
  GrantTable grants_;
  // One key of the index; an empty slot has no grants at all.
  struct IndexSlot {
    std::string_view key;
    CommandGrants grants;
  };
  // Views of the table's keys, open-addressed over a power-of-two number of slots at most half full: a
  // decision looks a name up once, without walking the ordered maps. Keys are compared whole.
  std::vector<IndexSlot> index_;
  std::map<std::uint64_t, ScopeCache> scope_caches_;
  ScopeCache global_scope_cache_;
};

// Takes both; creates an empty scope cache for each id of the table's scope store.
[[nodiscard]] AccessAuthority new_access_authority(PermissionCatalogue catalogue, GrantTable grants);

// The application's policy, built once at start: the permission catalogue and its grant table, with the
// web application's patterns made from `web_app_origin`. Fails when a pattern does not compile.
[[nodiscard]] Result<AccessAuthority> make_built_in_access_authority(std::string_view web_app_origin);

// The grants that admitted a call, in table order. They are viewed in place, not copied: a view stays
// valid while the authority that answered lives (the table of a SharedAccessAuthority never changes once
// built). Up to four views (as many grants as any key of the built-in table has) are held inline, so a
// decision neither touches the heap nor counts references.
class GrantList {
 public:
  static constexpr std::size_t kInline = 4;

  class Iterator {
   public:
    using value_type = CommandGrant;
    using difference_type = std::ptrdiff_t;
    using reference = const CommandGrant&;
    using pointer = const CommandGrant*;
    using iterator_category = std::forward_iterator_tag;

    Iterator() noexcept = default;
    explicit Iterator(const CommandGrant* const* at) noexcept : at_(at) {}
    [[nodiscard]] const CommandGrant& operator*() const noexcept { return **at_; }
    [[nodiscard]] const CommandGrant* operator->() const noexcept { return *at_; }
    Iterator& operator++() noexcept {
      ++at_;
      return *this;
    }
    Iterator operator++(int) noexcept {
      Iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(Iterator, Iterator) noexcept = default;

   private:
    const CommandGrant* const* at_ = nullptr;
  };

  void push_back(const CommandGrant& grant) {
    if (size_ < kInline) {
      inline_[size_++] = &grant;
      return;
    }
    spill(grant);
  }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] Iterator begin() const noexcept { return Iterator(views()); }
  [[nodiscard]] Iterator end() const noexcept { return Iterator(views() + size_); }
  [[nodiscard]] const CommandGrant& operator[](std::size_t i) const { return *views()[i]; }
  [[nodiscard]] const CommandGrant& front() const { return (*this)[0]; }

 private:
  void spill(const CommandGrant& grant);
  [[nodiscard]] const CommandGrant* const* views() const noexcept {
    return size_ > kInline ? spilled_.data() : inline_.data();
  }

  // The first four while there are no more; all of them in `spilled_` once there are.
  std::array<const CommandGrant*, kInline> inline_{};
  std::vector<const CommandGrant*> spilled_;
  std::size_t size_ = 0;
};

// The grants under the name (looked up whole, byte for byte) that admit the origin and the window or
// web view, copied in table order; nothing when the name is denied for the origin or no grant admits it.
[[nodiscard]] std::optional<GrantList> find_matching_grants(const AccessAuthority& authority,
                                                            std::string_view command,
                                                            std::string_view window_label,
                                                            std::string_view webview_label,
                                                            const CallOrigin& origin);

// A command name split for its handler. For a built-in command ("plugin:" names; the test is
// case-sensitive) the family runs up to the first "|" and the command up to the next; both view the name.
struct CommandTarget {
  bool built_in = false;
  std::string_view family;
  std::string_view command;  // the whole name for an application command
};
[[nodiscard]] CommandTarget split_command_name(std::string_view name);

// "Command {} not allowed by ACL", with the name exactly as called.
[[nodiscard]] std::string access_refusal_text(std::string_view name);

// The labels of the calling window and its web view, read while the authority's lock is held.
struct CallLabels {
  std::string window;
  std::string webview;
};

// What one lookup under the lock yields.
struct AccessLookup {
  std::optional<GrantList> grants;
  bool app_manifest_present = false;
};

// The shell's hold on the authority: one lock, held for a lookup only and never while a command runs.
class SharedAccessAuthority {
 public:
  explicit SharedAccessAuthority(AccessAuthority authority) : authority_(std::move(authority)) {}
  SharedAccessAuthority(const SharedAccessAuthority&) = delete;
  SharedAccessAuthority& operator=(const SharedAccessAuthority&) = delete;

  // `read_labels` runs inside the lock, so the window's own lock is always taken after this one.
  template <typename ReadLabels>
  requires std::same_as<std::invoke_result_t<ReadLabels&>, CallLabels>
  [[nodiscard]] AccessLookup resolve_access(std::string_view command, const CallOrigin& origin,
                                            ReadLabels&& read_labels) const {
    std::lock_guard lock(mutex_);
    const CallLabels labels = read_labels();
    return {find_matching_grants(authority_, command, labels.window, labels.webview, origin),
            authority_.app_manifest_present()};
  }

  [[nodiscard]] AccessLookup resolve_access(std::string_view command, std::string_view window_label,
                                            std::string_view webview_label, const CallOrigin& origin) const;

 private:
  mutable std::mutex mutex_;
  AccessAuthority authority_;
};

// An admitted call: where it goes and the grants that admitted it (none when the policy did not apply
// and nothing matched).
struct AdmittedCall {
  CommandTarget target;
  std::optional<GrantList> grants;
};

// The decision that follows a lookup: the admitted call, or nothing when it is refused (its answer is
// `access_refusal_text`). Takes no arguments of the call, so a refused call's arguments are never read.
[[nodiscard]] std::optional<AdmittedCall> decide_command_access(std::string_view name,
                                                                const CallOrigin& origin,
                                                                AccessLookup lookup);

// The access step of a call whose invoke key has been verified: the lookup under the lock, then the
// decision.
template <typename ReadLabels>
[[nodiscard]] std::optional<AdmittedCall> check_command_access(const SharedAccessAuthority& authority,
                                                               std::string_view name,
                                                               const CallOrigin& origin,
                                                               ReadLabels&& read_labels) {
  return decide_command_access(name, origin,
                               authority.resolve_access(name, origin, std::forward<ReadLabels>(read_labels)));
}

}  // namespace lintavel

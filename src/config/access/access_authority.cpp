/*
 * Answers whether a page may make a command call. An AccessAuthority owns the grant table and
 * indexes each command key's allowed and denied lists in an open-addressed table of views into
 * that table. find_matching_grants lets any denial for the origin refuse the call, then collects
 * the allowed grants that admit the origin and labels. decide_command_access combines that lookup
 * with the split command name and the manifest flag, and SharedAccessAuthority serializes lookups
 * under one mutex.
 */
#include "config/access/access_authority.hpp"

#include <algorithm>
#include <cstring>

#include "config/permissions/built_in_permissions.hpp"

namespace lintavel {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Spreads command keys by their length and their first and last eight bytes: most keys share the
// "plugin:" head but differ in length or tail. Loads are whole words, so they compile to plain moves.
std::size_t hash_command_key(std::string_view key) noexcept {
  // Reads eight bytes through memcpy, so the key needs no alignment; it is called only with at + 8
  // <= size.
  const auto word_at = [&](std::size_t at) {
    std::uint64_t word = 0;
    std::memcpy(&word, key.data() + at, sizeof word);
    return word;
  };
  const std::size_t size = key.size();
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  // For keys of eight bytes or more, head and tail may overlap: a 10-byte key reads bytes 0-7 and
  // 2-9. Shorter keys are packed little-endian into head, and tail stays 0.
  if (size >= sizeof head) {
    head = word_at(0);
    tail = word_at(size - sizeof tail);
  } else {
    for (std::size_t i = 0; i < size; ++i)
      head |= std::uint64_t{static_cast<unsigned char>(key[i])} << (8 * i);
  }
  std::uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ size) * 0xFF51AFD7ED558CCDULL;
  // Folds the high half into the low bits, since the index keeps only hash & mask.
  mixed ^= mixed >> 32;
  return static_cast<std::size_t>(mixed);
}

bool origin_admits(const GrantOrigin& grant_origin, const CallOrigin& origin) {
  // A local grant admits only local calls and a remote grant only remote ones, so the grant's
  // pattern is dereferenced only when both sides are remote.
  if (grant_origin.is_local() || origin.is_local()) return grant_origin.is_local() && origin.is_local();
  return grant_origin.pattern()->test(*origin.remote_url());
}

bool any_matches(const GlobList& patterns, std::string_view label) {
  for (const GlobPattern& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

bool grant_admits(const CommandGrant& grant, std::string_view window_label, std::string_view webview_label,
                  const CallOrigin& origin) {
  // Empty pattern lists match nothing, so such a grant admits no call at all.
  return origin_admits(grant.origin, origin) && (any_matches(grant.webview_patterns, webview_label) ||
                                                 any_matches(grant.window_patterns, window_label));
}

}  // namespace

AccessAuthority::AccessAuthority(PermissionCatalogue catalogue, GrantTable grants)
    : catalogue_(std::move(catalogue)), grants_(std::move(grants)) {
  for (const auto& [id, scope] : grants_.scope_store) scope_caches_.emplace(id, ScopeCache{});
  index_grants();
}

AccessAuthority::AccessAuthority(const AccessAuthority& other)
    : catalogue_(other.catalogue_),
      grants_(other.grants_),
      scope_caches_(other.scope_caches_),
      global_scope_cache_(other.global_scope_cache_) {
  // The copied grants_ has new nodes, and the index must be rebuilt: its key views and list
  // pointers would otherwise point into other's table.
  index_grants();
}

AccessAuthority& AccessAuthority::operator=(const AccessAuthority& other) {
  // Builds a full copy first and move-assigns it; self-assignment is skipped.
  if (this != &other) *this = AccessAuthority(other);
  return *this;
}

void AccessAuthority::index_grants() {
  // A key in both lists shares one slot but is counted twice. The slot count stays a power of two,
  // at least 8 and at least twice the count: 5 keys give 10, hence 16 slots. At most half full,
  // every probe reaches an empty slot.
  std::size_t keys = grants_.allowed.size() + grants_.denied.size();
  std::size_t slots = 8;
  while (slots < 2 * keys) slots *= 2;
  index_.assign(slots, IndexSlot{});
  const auto slot_of = [&](std::string_view key) -> IndexSlot& {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = hash_command_key(key) & mask;; at = (at + 1) & mask) {
      IndexSlot& slot = index_[at];
      // Returning a slot that already holds the key lets the denied pass fill the slot that the
      // allowed pass created.
      if (slot.key == key || (slot.grants.allowed == nullptr && slot.grants.denied == nullptr)) {
        slot.key = key;
        return slot;
      }
    }
  };
  for (const auto& [key, grants] : grants_.allowed) slot_of(key).grants.allowed = &grants;
  for (const auto& [key, grants] : grants_.denied) slot_of(key).grants.denied = &grants;
}

AccessAuthority::CommandGrants AccessAuthority::grants_of(std::string_view command) const noexcept {
  // With no slots, the mask below would wrap to the largest size_t.
  if (index_.empty()) return {};  // moved from
  const std::size_t mask = index_.size() - 1;
  for (std::size_t at = hash_command_key(command) & mask;; at = (at + 1) & mask) {
    const IndexSlot& slot = index_[at];
    // An empty slot ends the probe, because insertion would have stopped there: the name is
    // absent.
    if (slot.grants.allowed == nullptr && slot.grants.denied == nullptr) return {};
    if (slot.key == command) return slot.grants;
  }
}

AccessAuthority new_access_authority(PermissionCatalogue catalogue, GrantTable grants) {
  return AccessAuthority(std::move(catalogue), std::move(grants));
}

Result<AccessAuthority> make_built_in_access_authority(std::string_view web_app_origin) {
  PermissionCatalogue catalogue = make_permission_catalogue();
  auto table = build_grant_table(catalogue, web_app_origin);
  if (!table) return std::move(table).take_error();
  return new_access_authority(std::move(catalogue), std::move(table).value());
}

void GrantList::spill(const CommandGrant& grant) {
  if (size_ == kInline) spilled_.assign(inline_.begin(), inline_.end());
  spilled_.push_back(&grant);
  ++size_;
}

std::optional<GrantList> find_matching_grants(const AccessAuthority& authority, std::string_view command,
                                              std::string_view window_label, std::string_view webview_label,
                                              const CallOrigin& origin) {
  const AccessAuthority::CommandGrants grants = authority.grants_of(command);
  // A denial depends on the origin alone, not on the labels, and it wins over any allowed grant.
  if (grants.denied != nullptr) {
    for (const CommandGrant& grant : *grants.denied) {
      if (origin_admits(grant.origin, origin)) return std::nullopt;
    }
  }
  if (grants.allowed == nullptr) return std::nullopt;
  std::optional<GrantList> matching;
  for (const CommandGrant& grant : *grants.allowed) {
    if (!grant_admits(grant, window_label, webview_label, origin)) continue;
    // The list is created only on the first admitting grant, so no match yields nothing rather
    // than an empty list.
    if (!matching) matching.emplace();
    matching->push_back(grant);
  }
  return matching;
}

CommandTarget split_command_name(std::string_view name) {
  // Not a built-in command: empty family, and the whole name is the command.
  if (!name.starts_with(kPluginPrefix)) return {false, {}, name};
  std::string_view rest = name.substr(kPluginPrefix.size());
  const auto bar = rest.find('|');
  // "plugin:fs" gives family "fs" and an empty command; "plugin:fs|read|x" gives "fs" and "read",
  // since find returns npos when there is no second bar and substr then keeps the rest.
  if (bar == std::string_view::npos) return {true, rest, {}};
  std::string_view command = rest.substr(bar + 1);
  return {true, rest.substr(0, bar), command.substr(0, command.find('|'))};
}

std::string access_refusal_text(std::string_view name) {
  constexpr std::string_view kHead = "Command ";
  constexpr std::string_view kTail = " not allowed by ACL";
  std::string text;
  // Reserving the exact length lets the three appends share one allocation.
  text.reserve(kHead.size() + name.size() + kTail.size());
  text.append(kHead).append(name).append(kTail);
  return text;
}

AccessLookup SharedAccessAuthority::resolve_access(std::string_view command, std::string_view window_label,
                                                   std::string_view webview_label,
                                                   const CallOrigin& origin) const {
  // The lock covers only the lookup; the returned views stay valid after it is released, because
  // the table is not changed.
  std::lock_guard lock(mutex_);
  return {find_matching_grants(authority_, command, window_label, webview_label, origin),
          authority_.app_manifest_present()};
}

std::optional<AdmittedCall> decide_command_access(std::string_view name, const CallOrigin& origin,
                                                  AccessLookup lookup) {
  CommandTarget target = split_command_name(name);
  // Only an application command from a local page escapes the policy, and only when the application
  // has no manifest of its own.
  const bool policy_applies = target.built_in || !origin.is_local() || lookup.app_manifest_present;
  // The channel-fetch command is admitted even when no grant matches.
  if (policy_applies && name != kChannelFetchCommand && !lookup.grants) {
    return std::nullopt;
  }
  return AdmittedCall{target, std::move(lookup.grants)};
}

}  // namespace lintavel

/*
 * Builds the compiled-in permission catalogue from constant tables of command names. The
 * application's own manifest holds two permissions that list its commands. The core manifest holds
 * only a default set, whose members point at the default sets of the command manifests. Each
 * command manifest, described by one CommandManifestData row, gets an allow- and a deny-
 * permission per command, plus a default set made of the allow- permissions of its default
 * commands. make_permission_catalogue inserts all of these under their keys and discards the
 * insert results.
 */
#include "config/permissions/built_in_permissions.hpp"

#include <span>
#include <utility>
#include <vector>

namespace lintavel {
namespace {

// Commands allowed by the application's own permissions. Because their manifest is
// kAppManifestKey, command_key_for keeps them as bare names with no plugin prefix.
constexpr std::string_view kDesktopUpdatesCommands[] = {"get_desktop_app_info", "open_desktop_update_url"};
constexpr std::string_view kNativeRemindersCommands[] = {
    "schedule_desktop_task_reminder",   "schedule_desktop_daily_reminder",
    "cancel_desktop_reminder",          "save_desktop_task_reminder_config",
    "get_desktop_task_reminder_config", "remove_desktop_task_reminder_config",
    "show_desktop_notification"};

// Default-set members of `core`, in their stored order.
constexpr std::string_view kCoreDefaultMembers[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

// Each command family: the commands its default set allows (in the set's stored order), then the rest.
constexpr std::string_view kAppDefaults[] = {"version",         "name",
                                             "kesta_version",   "identifier",
                                             "bundle_type",     "register_listener",
                                             "remove_listener", "supports_multiple_windows"};
// The core:app commands outside its default set. Each still gets its allow- and deny- permissions,
// but core:app:default does not include them.
constexpr std::string_view kAppOthers[] = {
    "app_hide",          "app_show",      "default_window_icon", "fetch_data_store_identifiers",
    "remove_data_store", "set_app_theme", "set_dock_visibility"};
// Families without a second list pass an empty span in kCommandManifests, so all of their commands
// are in their default set.
constexpr std::string_view kEventDefaults[] = {"listen", "unlisten", "emit", "emit_to"};
constexpr std::string_view kImageDefaults[] = {"new", "from_bytes", "from_path", "rgba", "size"};
// Names such as "new" and "set_icon" recur in image, menu, tray and window. The manifest key keeps
// their command keys apart, for example "plugin:menu|new" and "plugin:tray|new".
constexpr std::string_view kMenuDefaults[] = {"new",
                                              "append",
                                              "prepend",
                                              "insert",
                                              "remove",
                                              "remove_at",
                                              "items",
                                              "get",
                                              "popup",
                                              "create_default",
                                              "set_as_app_menu",
                                              "set_as_window_menu",
                                              "text",
                                              "set_text",
                                              "is_enabled",
                                              "set_enabled",
                                              "set_accelerator",
                                              "set_as_windows_menu_for_nsapp",
                                              "set_as_help_menu_for_nsapp",
                                              "is_checked",
                                              "set_checked",
                                              "set_icon"};
// These become permissions such as "allow-resolve-directory" and "deny-resolve-directory".
// Underscores turn into hyphens only in permission identifiers; the command names stay as written.
constexpr std::string_view kPathDefaults[] = {"resolve_directory", "resolve", "normalize", "join",
                                              "dirname",           "extname", "basename",  "is_absolute"};
// A one-entry default set: core:resources:default allows only "close".
constexpr std::string_view kResourcesDefaults[] = {"close"};
// The order of this list becomes the stored member order of the default set.
constexpr std::string_view kTrayDefaults[] = {"new",
                                              "get_by_id",
                                              "remove_by_id",
                                              "set_icon",
                                              "set_menu",
                                              "set_tooltip",
                                              "set_title",
                                              "set_visible",
                                              "set_temp_dir_path",
                                              "set_icon_as_template",
                                              "set_icon_with_as_template",
                                              "set_show_menu_on_left_click"};
// The default set of core:webview has only these four members, among them
// "allow-internal-toggle-devtools".
constexpr std::string_view kWebviewDefaults[] = {"get_all_webviews", "webview_position", "webview_size",
                                                 "internal_toggle_devtools"};
// These are left out of core:webview:default, so that set does not allow them. Each can still be
// named on its own by its allow- or deny- permission.
constexpr std::string_view kWebviewOthers[] = {"clear_all_browsing_data",
                                               "create_webview",
                                               "create_webview_window",
                                               "print",
                                               "reparent",
                                               "set_webview_auto_resize",
                                               "set_webview_background_color",
                                               "set_webview_focus",
                                               "set_webview_position",
                                               "set_webview_size",
                                               "set_webview_zoom",
                                               "webview_close",
                                               "webview_hide",
                                               "webview_show"};
// There are 28 commands here. core's default set reaches them through its member
// "core:window:default", which splits into manifest "core:window" and identifier "default".
constexpr std::string_view kWindowDefaults[] = {"get_all_windows",    "scale_factor",
                                                "inner_position",     "outer_position",
                                                "inner_size",         "outer_size",
                                                "is_fullscreen",      "is_minimized",
                                                "is_maximized",       "is_focused",
                                                "is_decorated",       "is_resizable",
                                                "is_maximizable",     "is_minimizable",
                                                "is_closable",        "is_visible",
                                                "is_enabled",         "title",
                                                "current_monitor",    "primary_monitor",
                                                "monitor_from_point", "available_monitors",
                                                "cursor_position",    "theme",
                                                "is_always_on_top",   "activity_name",
                                                "scene_identifier",   "internal_toggle_maximize"};
// Each of these yields a pair such as "allow-set-title" and "deny-set-title", and neither appears
// in the default set.
constexpr std::string_view kWindowOthers[] = {"center",
                                              "close",
                                              "create",
                                              "destroy",
                                              "hide",
                                              "maximize",
                                              "minimize",
                                              "request_user_attention",
                                              "set_always_on_bottom",
                                              "set_always_on_top",
                                              "set_background_color",
                                              "set_badge_count",
                                              "set_badge_label",
                                              "set_closable",
                                              "set_content_protected",
                                              "set_cursor_grab",
                                              "set_cursor_icon",
                                              "set_cursor_position",
                                              "set_cursor_visible",
                                              "set_decorations",
                                              "set_effects",
                                              "set_enabled",
                                              "set_focus",
                                              "set_focusable",
                                              "set_fullscreen",
                                              "set_icon",
                                              "set_ignore_cursor_events",
                                              "set_max_size",
                                              "set_maximizable",
                                              "set_min_size",
                                              "set_minimizable",
                                              "set_overlay_icon",
                                              "set_position",
                                              "set_progress_bar",
                                              "set_resizable",
                                              "set_shadow",
                                              "set_simple_fullscreen",
                                              "set_size",
                                              "set_size_constraints",
                                              "set_skip_taskbar",
                                              "set_theme",
                                              "set_title",
                                              "set_title_bar_style",
                                              "set_visible_on_all_workspaces",
                                              "show",
                                              "start_dragging",
                                              "start_resize_dragging",
                                              "toggle_maximize",
                                              "unmaximize",
                                              "unminimize"};
// "log" has no core: prefix and is not among core's default members. Its only command therefore
// keys as "plugin:log|log".
constexpr std::string_view kLogDefaults[] = {"log"};
// The notification key is also unprefixed. kGrantedPermissions names its default set directly
// instead of reaching it through core.
constexpr std::string_view kNotificationDefaults[] = {"is_permission_granted",
                                                      "request_permission",
                                                      "notify",
                                                      "register_action_types",
                                                      "register_listener",
                                                      "cancel",
                                                      "get_pending",
                                                      "remove_active",
                                                      "get_active",
                                                      "check_permissions",
                                                      "show",
                                                      "batch",
                                                      "list_channels",
                                                      "delete_channel",
                                                      "create_channel",
                                                      "permission_state"};

// One row per command manifest: its catalogue key and the two command lists that
// make_command_manifest turns into permissions. Only default_commands shapes the default set.
struct CommandManifestData {
  std::string_view key;
  std::span<const std::string_view> default_commands;
  std::span<const std::string_view> other_commands;
};

// In catalogue order.
const CommandManifestData kCommandManifests[] = {
    {"core:app", kAppDefaults, kAppOthers},
    {"core:event", kEventDefaults, {}},
    {"core:image", kImageDefaults, {}},
    {"core:menu", kMenuDefaults, {}},
    {"core:path", kPathDefaults, {}},
    {"core:resources", kResourcesDefaults, {}},
    {"core:tray", kTrayDefaults, {}},
    {"core:webview", kWebviewDefaults, kWebviewOthers},
    {"core:window", kWindowDefaults, kWindowOthers},
    {"log", kLogDefaults, {}},
    {"notification", kNotificationDefaults, {}},
};

// For example, prefix "deny-" with "set_always_on_top" gives "deny-set-always-on-top". Reserving
// the prefix size plus the command size is exact, because each character maps to exactly one
// character.
std::string prefixed_identifier(std::string_view prefix, std::string_view command) {
  std::string identifier;
  identifier.reserve(prefix.size() + command.size());
  identifier.append(prefix);
  for (char c : command) identifier.push_back(c == '_' ? '-' : c);
  return identifier;
}

// Copies the constant views into owned strings, the form that set members and permission command
// lists hold.
std::vector<std::string> to_strings(std::span<const std::string_view> texts) {
  return {texts.begin(), texts.end()};
}

// Every default set gets the shared kDefaultSetIdentifier and an empty second string.
PermissionSet default_set_of(std::vector<std::string> members) {
  return PermissionSet{std::string(kDefaultSetIdentifier), std::string(), std::move(members)};
}

// A permission that fills only the allowed list; its denied list keeps Permission's default value.
Permission allowing(std::string identifier, std::vector<std::string> commands) {
  Permission permission;
  permission.identifier = std::move(identifier);
  permission.allowed_commands = std::move(commands);
  return permission;
}

// The counterpart of allowing: only the denied list is filled.
Permission denying(std::string identifier, std::vector<std::string> commands) {
  Permission permission;
  permission.identifier = std::move(identifier);
  permission.denied_commands = std::move(commands);
  return permission;
}

// No default set is assigned here. Only the two named permissions exist, and kGrantedPermissions
// grants each of them by identifier.
PermissionManifest make_app_manifest() {
  PermissionManifest manifest;
  (void)manifest.insert_permission(allowing("allow-desktop-updates", to_strings(kDesktopUpdatesCommands)));
  (void)manifest.insert_permission(allowing("allow-native-reminders", to_strings(kNativeRemindersCommands)));
  return manifest;
}

// core gets no permissions of its own, only a default set of nine references into other manifests.
// Each reference has the form "<manifest>:<identifier>", and resolution splits it at its last
// colon.
PermissionManifest make_core_manifest() {
  PermissionManifest manifest;
  manifest.default_set = default_set_of(to_strings(kCoreDefaultMembers));
  return manifest;
}

// Two permissions per command ("allow-" and "deny-"); the default set allows its commands.
PermissionManifest make_command_manifest(const CommandManifestData& data) {
  // For core:resources, the members become {"allow-close"}, and the loop below adds "allow-close"
  // and "deny-close".
  std::vector<std::string> members;
  members.reserve(data.default_commands.size());
  for (std::string_view command : data.default_commands)
    members.push_back(allow_permission_identifier(command));

  PermissionManifest manifest;
  manifest.default_set = default_set_of(std::move(members));
  // The map orders them; each goes straight in.
  for (auto commands : {data.default_commands, data.other_commands}) {
    for (std::string_view command : commands) {
      (void)manifest.insert_permission(
          allowing(allow_permission_identifier(command), {std::string(command)}));
      (void)manifest.insert_permission(denying(deny_permission_identifier(command), {std::string(command)}));
    }
  }
  return manifest;
}

}  // namespace

// Maps a command to its allow- identifier, for example "get_all_windows" to
// "allow-get-all-windows", the same form the default-set members use.
std::string allow_permission_identifier(std::string_view command) {
  return prefixed_identifier("allow-", command);
}

// Maps a command to its deny- identifier, for example "get_all_windows" to "deny-get-all-windows".
std::string deny_permission_identifier(std::string_view command) {
  return prefixed_identifier("deny-", command);
}

// Inserts the application manifest under kAppManifestKey, then "core", then the kCommandManifests
// rows in their listed order. Grant resolution later looks each of them up by these keys through
// find_manifest.
PermissionCatalogue make_permission_catalogue() {
  PermissionCatalogue catalogue;
  (void)catalogue.insert_manifest(std::string(kAppManifestKey), make_app_manifest());
  (void)catalogue.insert_manifest("core", make_core_manifest());
  for (const CommandManifestData& data : kCommandManifests) {
    (void)catalogue.insert_manifest(std::string(data.key), make_command_manifest(data));
  }
  return catalogue;
}

}  // namespace lintavel

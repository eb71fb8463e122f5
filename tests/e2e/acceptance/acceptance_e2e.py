#!/usr/bin/python3
"""A user's day with lintavel-dev: start with splash and hand-over, the web application's calls of
every application command, a reminder while the main window is hidden, the tray's entries, the
files after quitting, and a second start that picks them up.

Run inside the harness: run-e2e --no-fixture -- acceptance_e2e.py day path/to/lintavel-dev
With LINTAVEL_E2E_SPLASH_SHOT=FILE set it also saves a screenshot of the splash window there."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import day  # noqa: E402
import e2e  # noqa: E402
from day import MAIN_TITLE, OPEN_ENTRY, SPLASH_TITLE  # noqa: E402
from e2e import check, wait_until  # noqa: E402
from services import DesktopServices, data_file, read_json_file  # noqa: E402
from web_app import FixtureWebApp, compare, err, ok  # noqa: E402

REMINDERS = "desktop_reminders.json"
CONFIGS = "desktop_task_reminder_configs.json"
HOUR_MS = 3_600_000
DAY_MS = 86_400_000
TRUSTED_ODD_URL = 'https://download.lintavel.ir/desktop/Lintavel 0.18.0 & "setup".exe?a=1&b=<2>^x'


def invalid_args(key, command, message):
    return err(f"invalid args `{key}` for command `{command}`: {message}")


def missing_key(key, command):
    return invalid_args(key, command, f"command {command} missing required key {key}")


def command_cases(now):
    """(label, command, arguments, expected outcome), made in this order by the page."""
    task, daily, cfg = "schedule_desktop_task_reminder", "schedule_desktop_daily_reminder", \
        "save_desktop_task_reminder_config"
    not_trusted = err("desktop_update_url_is_not_trusted")
    return [
        ("app info", "get_desktop_app_info", {}, ok({"platform": "linux", "version": "0.17.3"})),
        ("app info, extra member", "get_desktop_app_info", {"x": 1}, ok({"platform": "linux", "version": "0.17.3"})),

        ("update link with odd characters", "open_desktop_update_url", {"url": TRUSTED_ODD_URL}, ok()),
        ("update link, a prefix alone", "open_desktop_update_url", {"url": "https://lintavel.ir/"}, ok()),
        ("update link, plain http", "open_desktop_update_url", {"url": "http://lintavel.ir/"}, not_trusted),
        ("update link, upper-case scheme", "open_desktop_update_url", {"url": "HTTPS://lintavel.ir/x"}, not_trusted),
        ("update link, prefix without slash", "open_desktop_update_url", {"url": "https://lintavel.ir"}, not_trusted),
        ("update link, prefix further on", "open_desktop_update_url",
         {"url": "https://evil.example/https://lintavel.ir/"}, not_trusted),
        ("update link, no url", "open_desktop_update_url", {}, missing_key("url", "open_desktop_update_url")),
        ("update link, null url", "open_desktop_update_url", {"url": None},
         invalid_args("url", "open_desktop_update_url", "invalid type: null, expected a string")),
        ("update link, number url", "open_desktop_update_url", {"url": 5},
         invalid_args("url", "open_desktop_update_url", "invalid type: integer `5`, expected a string")),

        ("notification", "show_desktop_notification", {"title": "سلام", "body": 'بدنه & <b>"x"</b>'}, ok()),
        ("notification, empty texts", "show_desktop_notification", {"title": "", "body": ""}, ok()),
        ("notification, no title nor body", "show_desktop_notification", {},
         missing_key("title", "show_desktop_notification")),
        ("notification, no body", "show_desktop_notification", {"title": "t"},
         missing_key("body", "show_desktop_notification")),
        ("notification, boolean title", "show_desktop_notification", {"title": True, "body": "b"},
         invalid_args("title", "show_desktop_notification", "invalid type: boolean `true`, expected a string")),

        ("task reminder", task, {"payload": {"id": "r-cancel", "title": "لغو", "body": "x", "triggerAt": now + HOUR_MS}},
         ok()),
        ("task reminder, array form", task, {"payload": ["r-array", "آرایه", "b", now + 2 * HOUR_MS]}, ok()),
        ("task reminder in the past", task, {"payload": {"id": "r-past", "title": "t", "body": "b",
                                                         "triggerAt": now - 1000}},
         err("desktop_reminder_time_in_past")),
        ("task reminder, no payload", task, {}, missing_key("payload", task)),
        ("task reminder, text payload", task, {"payload": "x"},
         invalid_args("payload", task, 'invalid type: string "x", expected struct DesktopTaskReminderPayload')),
        ("task reminder, no trigger time", task, {"payload": {"id": "a", "title": "t", "body": "b"}},
         invalid_args("payload", task, "missing field `triggerAt`")),
        ("task reminder, fractional time", task, {"payload": {"id": "a", "title": "t", "body": "b", "triggerAt": 1.5}},
         invalid_args("payload", task, "invalid type: floating point `1.5`, expected i64")),
        # 2**63: the page holds it as a double, which its JSON writes as 9223372036854776000.
        ("task reminder, time beyond i64", task,
         {"payload": {"id": "a", "title": "t", "body": "b", "triggerAt": 2**63}},
         invalid_args("payload", task, "invalid value: integer `9223372036854776000`, expected i64")),
        ("task reminder, short array", task, {"payload": ["a", "t", "b"]},
         invalid_args("payload", task, "invalid length 3, expected struct DesktopTaskReminderPayload with 4 elements")),
        ("task reminder, long array", task, {"payload": ["a", "t", "b", now + HOUR_MS, 1]},
         invalid_args("payload", task, "invalid length 5, expected fewer elements in array")),

        ("daily reminder", daily, {"payload": {"id": "d-keep", "title": "روزانه", "body": "b",
                                               "nextTriggerAt": now + 3 * HOUR_MS}}, ok()),
        ("daily reminder an hour ago", daily, {"payload": {"id": "d-past", "title": "دیروز", "body": "b",
                                                           "nextTriggerAt": now - HOUR_MS}}, ok()),
        ("daily reminder, one-shot field name", daily, {"payload": {"id": "a", "title": "t", "body": "b",
                                                                    "triggerAt": 1}},
         invalid_args("payload", daily, "missing field `nextTriggerAt`")),
        ("daily reminder, number id", daily, {"payload": {"id": 5, "title": "t", "body": "b"}},
         invalid_args("payload", daily, "invalid type: integer `5`, expected a string")),
        ("daily reminder, null payload", daily, {"payload": None},
         invalid_args("payload", daily, "invalid type: null, expected struct DesktopDailyReminderPayload")),

        ("cancel", "cancel_desktop_reminder", {"reminderId": "r-cancel"}, ok()),
        ("cancel an unknown id", "cancel_desktop_reminder", {"reminderId": "unknown"}, ok()),
        ("cancel, no id", "cancel_desktop_reminder", {}, missing_key("reminderId", "cancel_desktop_reminder")),
        ("cancel, array id", "cancel_desktop_reminder", {"reminderId": ["a"]},
         invalid_args("reminderId", "cancel_desktop_reminder", "invalid type: sequence, expected a string")),

        ("setting below the range", cfg, {"payload": {"taskId": "task-1", "enabled": True, "mode": "before",
                                                      "minutesBefore": -5}}, ok()),
        ("setting above the range", cfg, {"payload": {"taskId": "task-2", "enabled": False, "mode": "at",
                                                      "minutesBefore": 721, "timeAt": "09:30"}}, ok()),
        ("setting, array form", cfg, {"payload": ["task-3", True, "", 30, None]}, ok()),
        ("setting, number payload", cfg, {"payload": 5},
         invalid_args("payload", cfg, "invalid type: integer `5`, expected struct DesktopTaskReminderConfigPayload")),
        ("setting, short array", cfg, {"payload": ["t", True, "m", 1]},
         invalid_args("payload", cfg,
                      "invalid length 4, expected struct DesktopTaskReminderConfigPayload with 5 elements")),
        ("setting, text flag", cfg, {"payload": {"taskId": "t", "enabled": "yes", "mode": "m", "minutesBefore": 1}},
         invalid_args("payload", cfg, 'invalid type: string "yes", expected a boolean')),
        ("setting, no mode", cfg, {"payload": {"taskId": "t", "enabled": True, "minutesBefore": 1}},
         invalid_args("payload", cfg, "missing field `mode`")),

        ("get setting", "get_desktop_task_reminder_config", {"taskId": "task-1"},
         ok({"taskId": "task-1", "enabled": True, "mode": "before", "minutesBefore": 0, "timeAt": None})),
        ("get clamped setting", "get_desktop_task_reminder_config", {"taskId": "task-2"},
         ok({"taskId": "task-2", "enabled": False, "mode": "at", "minutesBefore": 720, "timeAt": "09:30"})),
        ("get array-form setting", "get_desktop_task_reminder_config", {"taskId": "task-3"},
         ok({"taskId": "task-3", "enabled": True, "mode": "", "minutesBefore": 30, "timeAt": None})),
        ("get unknown setting", "get_desktop_task_reminder_config", {"taskId": "nope"}, ok(None)),
        ("get setting, no id", "get_desktop_task_reminder_config", {},
         missing_key("taskId", "get_desktop_task_reminder_config")),

        ("remove setting", "remove_desktop_task_reminder_config", {"taskId": "task-3"}, ok()),
        ("get removed setting", "get_desktop_task_reminder_config", {"taskId": "task-3"}, ok(None)),
        ("remove unknown setting", "remove_desktop_task_reminder_config", {"taskId": "nope"}, ok()),
        ("remove setting, fractional id", "remove_desktop_task_reminder_config", {"taskId": 1.5},
         invalid_args("taskId", "remove_desktop_task_reminder_config",
                      "invalid type: floating point `1.5`, expected a string")),

        ("store token", "set_secure_auth_token", {"token": "secret"},
         err("Command set_secure_auth_token not allowed by ACL")),
        ("read token", "get_secure_auth_token", {}, err("Command get_secure_auth_token not allowed by ACL")),
        ("delete token", "delete_secure_auth_token", {}, err("Command delete_secure_auth_token not allowed by ACL")),
    ]


def expected_settings():
    return {"task-1": {"taskId": "task-1", "enabled": True, "mode": "before", "minutesBefore": 0, "timeAt": None},
            "task-2": {"taskId": "task-2", "enabled": False, "mode": "at", "minutesBefore": 720, "timeAt": "09:30"}}


def reminder(rid, title, body, trigger_at, daily=False):
    return {"id": rid, "title": title, "body": body, "triggerAt": trigger_at, "repeatsDaily": daily}


def stored_reminders():
    return {r["id"]: r for r in read_json_file(REMINDERS) or []}


def check_compact(name):
    """Written whole as compact JSON: the bytes are the value written again without white space."""
    with open(data_file(name), "rb") as f:
        raw = f.read()
    again = json.dumps(json.loads(raw), separators=(",", ":"), ensure_ascii=False).encode("utf-8")
    check(raw == again, f"{name} is not compact JSON: {raw!r}")


def painted(window_id):
    """True once the window shows more than a plain background (logo, text, progress bar)."""
    colours = e2e.run("sh", "-c", f"import -window {window_id} png:- | identify -format %k -")
    return colours.strip().isdigit() and int(colours) > 64


def start_with_splash(binary, web):
    """The splash window comes first, with the main window hidden while the page loads."""
    web.pages_open.clear()
    app = e2e.App(binary)
    try:
        wait_until(lambda: e2e.shown_window(SPLASH_TITLE, app.pid) or not app.alive(), timeout=e2e.START_TIMEOUT,
                   what="the splash window")
        check(app.alive(), f"the application ended: {app.stderr()}")
        check(e2e.shown_window(MAIN_TITLE, app.pid) is None, "the main window is shown before its page loaded")
        shot = os.environ.get("LINTAVEL_E2E_SPLASH_SHOT")
        if shot:
            splash = e2e.shown_window(SPLASH_TITLE, app.pid)
            wait_until(lambda: painted(splash["id"]), timeout=e2e.START_TIMEOUT, interval=0.2,
                       what="the splash page to paint")
            e2e.screenshot(shot)
        web.pages_open.set()
        main = wait_until(lambda: e2e.shown_window(MAIN_TITLE, app.pid), timeout=e2e.START_TIMEOUT,
                          what="the main window")
        wait_until(lambda: e2e.shown_window(SPLASH_TITLE, app.pid) is None, what="the splash window to close")
        wait_until(lambda: e2e.active_window() == main["id"], what="the main window to take the focus")
        web.call([])
    except BaseException:
        app.stop()
        raise
    return app, main


def day_of_use(binary):
    with DesktopServices() as services, FixtureWebApp() as web:
        # Morning: start, and the web application uses every command.
        app, main = start_with_splash(binary, web)
        try:
            now = day.now_ms()
            cases = command_cases(now)
            outcomes = web.call([(cmd, args) for _label, cmd, args, _expected in cases], timeout=30)
            mismatches = compare(cases, outcomes)
            check(not mismatches, "replies differ:\n  " + "\n  ".join(mismatches))
            check(list(outcomes[0]["value"]) == ["platform", "version"], f"app info order: {outcomes[0]['value']}")

            browser = wait_until(lambda: len(services.browser_starts()) >= 2 and services.browser_starts(),
                                 timeout=10, what="the browser to start twice")
            # Two browsers start at once, so the order of their records is theirs, not the calls'.
            check(sorted(browser) == sorted([[TRUSTED_ODD_URL], ["https://lintavel.ir/"]]),
                  f"browser starts: {browser}")
            for title, body in (("سلام", 'بدنه & <b>"x"</b>'), ("", "")):
                shown = day.wait_for_notification(services, title)
                day.check_silent_notification(shown, title, body)
                check(shown["app_name"] == "ir.lintavel.desk", f"notification sender {shown['app_name']!r}")

            # The daily reminder an hour late is moved on by the first tick without a notification.
            settled = {"r-array": reminder("r-array", "آرایه", "b", now + 2 * HOUR_MS),
                       "d-keep": reminder("d-keep", "روزانه", "b", now + 3 * HOUR_MS, True),
                       "d-past": reminder("d-past", "دیروز", "b", now - HOUR_MS + DAY_MS, True)}
            wait_until(lambda: stored_reminders() == settled, timeout=12,
                       what=f"the reminders file to settle (holds {stored_reminders()})")
            check(read_json_file(CONFIGS) == expected_settings(), f"settings file: {read_json_file(CONFIGS)}")
            check_compact(REMINDERS)
            check_compact(CONFIGS)
            check(not os.path.exists(data_file("auth_token")), "a token file was written")

            # Noon: the user closes the window; a reminder fires while it is hidden.
            hidden_due = day.now_ms() + 3000
            check(web.call_one("schedule_desktop_task_reminder",
                               {"payload": {"id": "hidden", "title": "وقت استراحت", "body": "پنجره پنهان است",
                                            "triggerAt": hidden_due}}) == ok(), "scheduling the noon reminder")
            e2e.request_close(MAIN_TITLE)
            wait_until(lambda: e2e.shown_window(MAIN_TITLE, app.pid) is None, what="the main window to hide")
            check(app.alive(), "closing the main window ended the process")
            shown = day.wait_for_notification(services, "وقت استراحت", timeout=12)
            day.check_silent_notification(shown, "وقت استراحت", "پنجره پنهان است")
            check(e2e.shown_window(MAIN_TITLE, app.pid) is None, "the reminder showed the main window")
            check(e2e.map_state(main["id"]) == "IsUnMapped", "the main window is mapped while hidden")
            check("hidden" not in stored_reminders(), "the fired reminder is still in the file")

            # Afternoon: the tray's open entry brings the window back, with its page as it was.
            item = day.tray_item(app)
            day.tray_choose(item, OPEN_ENTRY)
            back = wait_until(lambda: e2e.shown_window(MAIN_TITLE, app.pid), what="the main window to come back")
            check(back["id"] == main["id"], "another main window came back")
            wait_until(lambda: e2e.active_window() == main["id"], what="the main window to take the focus")
            web.call([])
            check(web.page_loads == 1, f"the web application was loaded {web.page_loads} times")

            # Evening: one more reminder for after the restart, then quit from the tray.
            restart_due = day.now_ms() + 6000
            check(web.call_one("schedule_desktop_task_reminder",
                               {"payload": {"id": "tomorrow", "title": "فردا", "body": "پس از شروع دوباره",
                                            "triggerAt": restart_due}}) == ok(), "scheduling the restart reminder")
            status = day.quit_through_tray(app)
            check(status == 0, f"quitting ended with status {status}: {app.stderr()}")
        finally:
            app.stop()

        after_quit = {**settled, "tomorrow": reminder("tomorrow", "فردا", "پس از شروع دوباره", restart_due)}
        check(stored_reminders() == after_quit, f"reminders file after quitting: {stored_reminders()}")
        check(read_json_file(CONFIGS) == expected_settings(), "the settings file changed at quit")

        # Next start: the settings are there and the saved reminder fires.
        app, _ = day.start_ready(binary, web)
        try:
            outcomes = web.call([("get_desktop_task_reminder_config", {"taskId": "task-1"}),
                                 ("get_desktop_task_reminder_config", {"taskId": "task-2"})])
            check(outcomes == [ok(expected_settings()["task-1"]), ok(expected_settings()["task-2"])],
                  f"settings after the restart: {outcomes}")
            shown = day.wait_for_notification(services, "فردا", timeout=15)
            day.check_silent_notification(shown, "فردا", "پس از شروع دوباره")
            check(stored_reminders() == settled, f"reminders file after the restart: {stored_reminders()}")
            status = day.quit_through_tray(app)
            check(status == 0, f"the second quit ended with status {status}")
        finally:
            app.stop()

        summaries = sorted(n["summary"] for n in services.notifications())
        check(summaries == sorted(["سلام", "", "وقت استراحت", "فردا"]), f"notifications shown: {summaries}")


if __name__ == "__main__":
    e2e.main({"day": day_of_use})

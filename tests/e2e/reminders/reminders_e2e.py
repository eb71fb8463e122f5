#!/usr/bin/python3
"""Reminders end to end: lintavel-dev with the fixture web application, the notification listener
and the reminders file. Run one case inside the harness:
run-e2e --no-fixture -- reminders_e2e.py CASE path/to/lintavel-dev"""
import fcntl
import json
import os
import stat
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import day  # noqa: E402
import e2e  # noqa: E402
from e2e import check, wait_until  # noqa: E402
from services import (DesktopServices, app_data_dir, data_file, read_json_file,  # noqa: E402
                      save_temporary_prefix)
from web_app import FixtureWebApp, compare, err, ok  # noqa: E402

REMINDERS = "desktop_reminders.json"
SETTINGS = "desktop_task_reminder_configs.json"
DAY_MS = 86_400_000


def schedule_one_shot(web, reminder_id, title, body, trigger_at):
    outcome = web.call_one("schedule_desktop_task_reminder",
                           {"payload": {"id": reminder_id, "title": title, "body": body, "triggerAt": trigger_at}})
    check(outcome == ok(), f"scheduling {reminder_id}: {outcome}")


def wait_past_one_more_tick(services, web):
    """Returns once a tick later than every notification so far has run: a marker reminder due at
    once has fired."""
    schedule_one_shot(web, "marker", "marker", "", day.now_ms() + 500)
    day.wait_for_notification(services, "marker", timeout=12)


def fires_silently_once(binary):
    with DesktopServices() as services, FixtureWebApp() as web:
        app, _ = day.start_ready(binary, web)
        try:
            title, body = "یادآوری \"جلسه\" & <b>", "خط اول\nخط دوم"
            trigger_at = day.now_ms() + 2000
            schedule_one_shot(web, "soon", title, body, trigger_at)
            stored = read_json_file(REMINDERS)
            check(stored == [{"id": "soon", "title": title, "body": body, "triggerAt": trigger_at,
                              "repeatsDaily": False}], f"the file holds {stored}")
            shown = day.wait_for_notification(services, title, timeout=10)
            day.check_silent_notification(shown, title, body)
            check(read_json_file(REMINDERS) == [], f"the file still holds: {read_json_file(REMINDERS)}")
            # A NUL in a reminder's texts is shown as U+FFFD, not cut off there.
            schedule_one_shot(web, "nul", "ab\0cd", "\0x", day.now_ms() + 500)
            shown = day.wait_for_notification(services, "ab\ufffdcd", timeout=10)
            day.check_silent_notification(shown, "ab\ufffdcd", "\ufffdx")
            wait_past_one_more_tick(services, web)
            count = sum(1 for n in services.notifications() if n["summary"] == title)
            check(count == 1, f"the reminder was shown {count} times")
        finally:
            app.stop()


def daily_in_the_past_moves_on(binary):
    with DesktopServices() as services, FixtureWebApp() as web:
        app, _ = day.start_ready(binary, web)
        try:
            trigger_at = day.now_ms() - 10_000
            outcome = web.call_one("schedule_desktop_daily_reminder",
                                   {"payload": {"id": "daily", "title": "روزانه", "body": "هر روز",
                                                "nextTriggerAt": trigger_at}})
            check(outcome == ok(), f"scheduling: {outcome}")
            shown = day.wait_for_notification(services, "روزانه", timeout=10)
            day.check_silent_notification(shown, "روزانه", "هر روز")
            moved = {"id": "daily", "title": "روزانه", "body": "هر روز", "triggerAt": trigger_at + DAY_MS,
                     "repeatsDaily": True}
            wait_until(lambda: read_json_file(REMINDERS) == [moved], timeout=5,
                       what=f"the daily reminder moved on by one day (file: {read_json_file(REMINDERS)})")
            wait_past_one_more_tick(services, web)
            count = sum(1 for n in services.notifications() if n["summary"] == "روزانه")
            check(count == 1, f"the daily reminder was shown {count} times")
            reminders = {r["id"]: r for r in read_json_file(REMINDERS)}
            check(reminders.get("daily") == moved, f"the daily reminder changed again: {reminders}")
        finally:
            app.stop()


def fires_after_restart(binary):
    with DesktopServices() as services, FixtureWebApp() as web:
        app, _ = day.start_ready(binary, web)
        try:
            trigger_at = day.now_ms() + 6000
            schedule_one_shot(web, "later", "پس از راه‌اندازی", "دوباره", trigger_at)
            status = day.quit_through_tray(app)
            check(status == 0, f"quit ended with status {status}")
        finally:
            app.stop()
        check(read_json_file(REMINDERS) == [{"id": "later", "title": "پس از راه‌اندازی", "body": "دوباره",
                                              "triggerAt": trigger_at, "repeatsDaily": False}],
              f"the file after quitting: {read_json_file(REMINDERS)}")
        check(not services.notifications(), "a notification came before the restart")
        app, _ = day.start_ready(binary, web)
        try:
            shown = day.wait_for_notification(services, "پس از راه‌اندازی", timeout=15)
            day.check_silent_notification(shown, "پس از راه‌اندازی", "دوباره")
            check(day.now_ms() >= trigger_at, "the reminder fired before its time")
            check(read_json_file(REMINDERS) == [], f"the file still holds: {read_json_file(REMINDERS)}")
        finally:
            app.stop()


def check_start_fails(binary, error):
    """Starts the app on the data folder as it is: set-up must fail with `error` (status 101) before
    any window shows or the web application loads."""
    with FixtureWebApp() as web:
        app = e2e.App(binary)
        try:
            seen = []
            deadline = time.monotonic() + e2e.START_TIMEOUT
            while app.alive() and time.monotonic() < deadline:
                seen += [w["title"] for w in e2e.managed_windows() if w["pid"] == app.pid]
                time.sleep(0.02)
            status = app.wait_exit(5)
            check(status == 101, f"exit status {status}")
            expected = f"Failed to setup app: error encountered during setup hook: {error}\n"
            check(app.stderr() == expected, f"stderr {app.stderr()!r}")
            check(not seen, f"windows were shown: {seen}")
            check(web.page_loads == 0, "the web application was loaded")
        finally:
            app.stop()


def corrupt_file_is_fatal(binary):
    os.makedirs(app_data_dir(), exist_ok=True)
    corrupt = b'[{"id":"a"}]'
    with open(data_file(REMINDERS), "wb") as f:
        f.write(corrupt)
    check_start_fails(binary, "missing field `title` at line 1 column 11")
    with open(data_file(REMINDERS), "rb") as f:
        check(f.read() == corrupt, "the corrupt file was changed")


def fifo_file_is_fatal(binary):
    """A FIFO in place of the reminders file fails the start at once instead of waiting for a writer;
    the FIFO stays."""
    os.makedirs(app_data_dir(), exist_ok=True)
    os.mkfifo(data_file(REMINDERS))
    check_start_fails(binary, "not a regular file: a named pipe")
    check(stat.S_ISFIFO(os.lstat(data_file(REMINDERS)).st_mode), "the FIFO was replaced")


def fifo_settings_file_is_an_error(binary):
    """A FIFO as the settings file: each settings command answers the file error at once, the event
    loop goes on and the FIFO stays."""
    with FixtureWebApp() as web:
        app, _ = day.start_ready(binary, web)
        try:
            os.mkfifo(data_file(SETTINGS))
            error = err("not a regular file: a named pipe")
            cases = [
                ("read", "get_desktop_task_reminder_config", {"taskId": "t"}, error),
                ("save", "save_desktop_task_reminder_config",
                 {"payload": {"taskId": "t", "enabled": True, "mode": "m", "minutesBefore": 5}}, error),
                ("remove", "remove_desktop_task_reminder_config", {"taskId": "t"}, error),
            ]
            outcomes = web.call([(cmd, args) for _, cmd, args, _ in cases], timeout=10)
            mismatches = compare(cases, outcomes)
            check(not mismatches, "\n".join(mismatches))
            check(web.call_one("get_desktop_app_info", {})["ok"], "the app info command failed")
            check(stat.S_ISFIFO(os.lstat(data_file(SETTINGS)).st_mode), "the FIFO was replaced")
            status = day.quit_through_tray(app)
            check(status == 0, f"quit ended with status {status}")
        finally:
            app.stop()


def start_sweeps_only_save_temporaries(binary):
    """What killed saves of both data files left is removed at start; the temporary of a save that a
    running process holds, and every file of the user's, are not."""
    os.makedirs(app_data_dir(), exist_ok=True)
    stored = [{"id": "kept", "title": "t", "body": "b", "triggerAt": day.now_ms() + DAY_MS, "repeatsDaily": False}]
    settings = {"t": {"taskId": "t", "enabled": True, "mode": "m", "minutesBefore": 5, "timeAt": None}}
    contents = {REMINDERS: json.dumps(stored), SETTINGS: json.dumps(settings)}
    stray = [save_temporary_prefix(REMINDERS) + "Ab3xZ9", save_temporary_prefix(SETTINGS) + "q7RtZ0"]
    held = save_temporary_prefix(SETTINGS) + "Live00"
    users = [REMINDERS + ".tmp-backup", SETTINGS + ".tmp-backup", REMINDERS + ".tmp-Ab3xZ9",
             REMINDERS + ".bak", "." + REMINDERS + ".swp", save_temporary_prefix(REMINDERS) + "backup-old"]
    for name in users:
        contents[name] = f"the user's own {name}"
    for name in stray + [held]:
        contents[name] = "[{\"cut"
    for name, content in contents.items():
        with open(data_file(name), "w", encoding="utf-8") as f:
            f.write(content)
    # Held as a save in progress holds its temporary: under an exclusive lock, here by this process.
    with open(data_file(held), "rb") as holder:
        fcntl.flock(holder, fcntl.LOCK_EX)
        with FixtureWebApp() as web:
            app, _ = day.start_ready(binary, web)
            try:
                # The web engine keeps a folder of its own beside the data files.
                left = sorted(n for n in os.listdir(app_data_dir()) if not os.path.isdir(data_file(n)))
                expected = sorted(set(contents) - set(stray))
                check(left == expected, f"the data folder holds {left}, expected {expected}")
                for name in users + [REMINDERS, SETTINGS, held]:
                    with open(data_file(name), encoding="utf-8") as f:
                        check(f.read() == contents[name], f"{name} was changed")
                outcome = web.call_one("get_desktop_task_reminder_config", {"taskId": "t"})
                check(outcome == ok(settings["t"]), f"the stored setting: {outcome}")
                status = day.quit_through_tray(app)
                check(status == 0, f"quit ended with status {status}")
            finally:
                app.stop()


def start_with_failing_allocation(binary, web, size):
    """Starts the app with the allocation-failure library preloaded, armed for `size` bytes; gives it
    once the main window is shown and the page answers plans."""
    return start_with_failure_library(binary, web,
                                      {"LINTAVEL_TEST_FAIL_ALLOCATION": f"{os.path.basename(binary)}:{size}"})


def start_with_failure_library(binary, web, arming):
    """Starts the app with the failure-injecting library of the command line preloaded and armed by
    the `arming` variables; gives it once the main window is shown and the page answers plans."""
    # In a build under AddressSanitizer the library must come before the sanitizer's runtime to
    # replace its functions, and blocks taken from malloc go back through the runtime's operator
    # delete; the sanitizer is told to accept both. Other builds ignore the setting.
    asan_options = ":".join(filter(None, (os.environ.get("ASAN_OPTIONS"),
                                          "verify_asan_link_order=0:alloc_dealloc_mismatch=0")))
    app = e2e.App(binary, env={"LD_PRELOAD": sys.argv[3], "ASAN_OPTIONS": asan_options, **arming})
    try:
        wait_until(lambda: e2e.shown_window(day.MAIN_TITLE, app.pid) or not app.alive(),
                   timeout=e2e.START_TIMEOUT, what="the main window")
        check(app.alive(), f"the application ended with {app.process.poll()}: {app.stderr()}")
        web.call([], timeout=e2e.START_TIMEOUT)
    except BaseException:
        app.stop()
        raise
    return app


def failed_tick_poisons_the_table(binary):
    """An allocation fails in the reminder thread while its tick holds the table's lock (copying the
    due reminder's title, whose size nothing else off the main thread allocates): the program goes
    on, the reminder commands refuse, everything else works."""
    title = "ی" * 2000 + "x" * 1321  # 5321 bytes; its copy allocates one more for the terminator
    with DesktopServices() as services, FixtureWebApp() as web:
        app = start_with_failing_allocation(binary, web, len(title.encode()) + 1)
        try:
            schedule_one_shot(web, "doomed", title, "body", day.now_ms() + 1000)
            wait_until(lambda: not app.alive() or web.call_one("cancel_desktop_reminder", {"reminderId": "none"})
                       == err("desktop_reminders_lock_failed"), timeout=15, interval=0.5,
                       what="the reminder commands to refuse")
            check(app.alive(), f"the application ended with {app.process.poll()}: {app.stderr()}")
            check(e2e.shown_window(day.MAIN_TITLE, app.pid) is not None, "the main window is gone")
            future = day.now_ms() + 60_000
            cases = [
                ("one-shot", "schedule_desktop_task_reminder",
                 {"payload": {"id": "a", "title": "t", "body": "b", "triggerAt": future}},
                 err("desktop_reminders_lock_failed")),
                ("one-shot in the past: the time check comes first", "schedule_desktop_task_reminder",
                 {"payload": {"id": "a", "title": "t", "body": "b", "triggerAt": 1}},
                 err("desktop_reminder_time_in_past")),
                ("daily", "schedule_desktop_daily_reminder",
                 {"payload": {"id": "d", "title": "t", "body": "b", "nextTriggerAt": future}},
                 err("desktop_reminders_lock_failed")),
                ("settings save", "save_desktop_task_reminder_config",
                 {"payload": {"taskId": "t", "enabled": True, "mode": "m", "minutesBefore": 5}}, ok()),
                ("settings read", "get_desktop_task_reminder_config", {"taskId": "t"},
                 ok({"taskId": "t", "enabled": True, "mode": "m", "minutesBefore": 5, "timeAt": None})),
            ]
            outcomes = web.call([(cmd, args) for _, cmd, args, _ in cases])
            mismatches = compare(cases, outcomes)
            check(not mismatches, "\n".join(mismatches))
            check(web.call_one("get_desktop_app_info", {})["ok"], "the app info command failed")
            check(not any(n["summary"] == title for n in services.notifications()),
                  "the reminder was shown")
            stored = [r["id"] for r in read_json_file(REMINDERS)]
            check(stored == ["doomed"], f"the file holds {stored}")
            status = day.quit_through_tray(app)
            check(status == 0, f"quit ended with status {status}")
        finally:
            app.stop()


def wait_for_injected_failure(app, note):
    """Returns once the preloaded library has said `note` on standard error, with the program still
    running."""
    wait_until(lambda: note in app.stderr() or not app.alive(), timeout=15, what=repr(note))
    check(app.alive(), f"the application ended with {app.process.poll()}: {app.stderr()}")


def check_notifications_go_on(services, web):
    """A page's notification and then a due reminder's are shown."""
    outcome = web.call_one("show_desktop_notification", {"title": "after", "body": "shown"})
    check(outcome == ok(), f"the next notification call answered {outcome}")
    day.wait_for_notification(services, "after")
    schedule_one_shot(web, "next", "next reminder", "body", day.now_ms() + 500)
    day.wait_for_notification(services, "next reminder", timeout=12)


def failed_notification_costs_only_itself(binary):
    """An allocation fails in the thread that shows notifications, while it copies a page's
    notification title (a size nothing else off the main thread allocates): that notification is
    lost, the program, later notifications and the reminders go on."""
    title = "ن" * 1500 + "y" * 1234  # 4234 bytes; its copy allocates one more for the terminator
    with DesktopServices() as services, FixtureWebApp() as web:
        app = start_with_failing_allocation(binary, web, len(title.encode()) + 1)
        try:
            try:
                outcome = web.call_one("show_desktop_notification", {"title": title, "body": "lost"}, timeout=15)
            except e2e.Failure as failure:
                outcome = str(failure)  # the page went with the process
            wait_for_injected_failure(app, "allocation failure injected")
            check(outcome == ok(), f"the notification call answered {outcome}")
            check_notifications_go_on(services, web)
            check(not any(n["summary"] == title for n in services.notifications()), "the lost one was shown")
            status = day.quit_through_tray(app)
            check(status == 0, f"quit ended with status {status}")
        finally:
            app.stop()


def failed_thread_start_costs_only_its_notification(binary):
    """The thread that shows notifications cannot be started when a due reminder asks for it: that
    notification is lost, the reminders go on, and the next notification starts the thread."""
    with DesktopServices() as services, FixtureWebApp() as web:
        app = start_with_failure_library(binary, web,
                                         {"LINTAVEL_TEST_FAIL_THREAD_START": os.path.basename(binary)})
        try:
            schedule_one_shot(web, "lost", "lost reminder", "body", day.now_ms() + 1000)
            wait_for_injected_failure(app, "thread start failure injected")
            outcome = web.call_one("cancel_desktop_reminder", {"reminderId": "unknown"})
            check(outcome == ok(), f"the reminder commands answer {outcome}")
            check_notifications_go_on(services, web)
            check(not any(n["summary"] == "lost reminder" for n in services.notifications()),
                  "the lost one was shown")
            check(read_json_file(REMINDERS) == [], f"the file still holds: {read_json_file(REMINDERS)}")
            status = day.quit_through_tray(app)
            check(status == 0, f"quit ended with status {status}")
        finally:
            app.stop()


if __name__ == "__main__":
    e2e.main({f.__name__: f for f in (fires_silently_once, daily_in_the_past_moves_on, fires_after_restart,
                                      corrupt_file_is_fatal, fifo_file_is_fatal, fifo_settings_file_is_an_error,
                                      start_sweeps_only_save_temporaries, failed_tick_poisons_the_table,
                                      failed_notification_costs_only_itself,
                                      failed_thread_start_costs_only_its_notification)})

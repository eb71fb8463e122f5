#!/usr/bin/python3
"""Reminders end to end: lintavel-dev with the fixture web application, the notification listener
and the reminders file. Run one case inside the harness:
run-e2e --no-fixture -- reminders_e2e.py CASE path/to/lintavel-dev"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import day  # noqa: E402
import e2e  # noqa: E402
from e2e import check, wait_until  # noqa: E402
from services import DesktopServices, data_file, read_json_file  # noqa: E402
from web_app import FixtureWebApp, compare, err, ok  # noqa: E402

REMINDERS = "desktop_reminders.json"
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


def corrupt_file_is_fatal(binary):
    os.makedirs(os.path.dirname(data_file(REMINDERS)), exist_ok=True)
    corrupt = b'[{"id":"a"}]'
    with open(data_file(REMINDERS), "wb") as f:
        f.write(corrupt)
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
            expected = ("Failed to setup app: error encountered during setup hook: "
                        "missing field `title` at line 1 column 11\n")
            check(app.stderr() == expected, f"stderr {app.stderr()!r}")
            check(not seen, f"windows were shown: {seen}")
            check(web.page_loads == 0, "the web application was loaded")
        finally:
            app.stop()
    with open(data_file(REMINDERS), "rb") as f:
        check(f.read() == corrupt, "the corrupt file was changed")


def start_with_failing_allocation(binary, web, size):
    """Starts the app with the allocation-failure library preloaded, armed for `size` bytes; gives it
    once the main window is shown and the page answers plans."""
    # In a build under AddressSanitizer the library must come before the sanitizer's runtime to
    # replace its operator new, and its blocks, taken from malloc, go back through the runtime's
    # operator delete; the sanitizer is told to accept both. Other builds ignore the setting.
    asan_options = ":".join(filter(None, (os.environ.get("ASAN_OPTIONS"),
                                          "verify_asan_link_order=0:alloc_dealloc_mismatch=0")))
    app = e2e.App(binary, env={"LD_PRELOAD": sys.argv[3], "ASAN_OPTIONS": asan_options,
                               "LINTAVEL_TEST_FAIL_ALLOCATION": f"{os.path.basename(binary)}:{size}"})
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


if __name__ == "__main__":
    e2e.main({f.__name__: f for f in (fires_silently_once, daily_in_the_past_moves_on, fires_after_restart,
                                      corrupt_file_is_fatal, failed_tick_poisons_the_table)})

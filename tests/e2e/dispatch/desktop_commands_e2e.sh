#!/usr/bin/env bash
# Desktop commands against real desktop services on a private session bus: notifications reach a
# listening notification server, update links reach the default browser as one argument, and the
# access token lives in a real secret service across processes.
# Usage: run-e2e --no-fixture -- desktop_commands_e2e.sh PROBE
# (run-e2e gives the private display, session bus, HOME and XDG folders).
set -euo pipefail
probe="$1"
work="${LINTAVEL_E2E_ROOT:?run under tests/e2e/harness/run-e2e}"

# shellcheck source=../harness/desktop-services.sh
source "${LINTAVEL_HARNESS_DIR:?}/desktop-services.sh"
trap stop_desktop_services EXIT

# One call in a process of its own.
call() { printf '%s\t%s\n' "$1" "$2" | "$probe"; }

failures=0
expect_eq() {  # description, expected, actual
  if [ "$2" == "$3" ]; then
    printf 'ok   %s\n' "$1"
  else
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

expect_eq "no notification server: still null" "ok null" \
  "$(call show_desktop_notification '{"title":"t","body":"b"}')"

notifications="$work/notifications.jsonl"
captured="$work/browser.jsonl"
start_notification_listener "$notifications"
start_secret_service "e2e-keyring-password"
install_capture_browser "$captured"

expect_eq "app info names the platform, then the version" 'ok {"platform":"linux","version":"0.17.3"}' \
  "$(call get_desktop_app_info '{}')"

# --- notifications: the probe lives until the server has both, as the application would
replies="$(
  {
    printf '%s\t%s\n' show_desktop_notification '{"title":"","body":""}'
    printf '%s\t%s\n' show_desktop_notification '{"title":"یادآوری کار","body":"جلسه <b>ساعت ۱۰</b> & \"فردا\"\nخط دوم"}'
    printf '%s\t%s\n' show_desktop_notification '{"title":"ab\u0000cd","body":"\u0000x\u0000"}'
    wait_for_lines "$notifications" 3 10 || true
  } | "$probe"
)"
expect_eq "every notification answers null" "ok null
ok null
ok null" "$replies"
expect_eq "the notifications reached the server, silent, with their texts (a NUL as U+FFFD)" "ok" "$(
  /usr/bin/python3 - "$notifications" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
want = [("", ""), ("یادآوری کار", "جلسه <b>ساعت ۱۰</b> & \"فردا\"\nخط دوم"),
        ("ab\ufffdcd", "\ufffdx\ufffd")]
got = [(n["summary"], n["body"]) for n in lines]
problems = []
if got != want: problems.append("texts %r" % (got,))
for n in lines:
    if n["hints"].get("suppress-sound") is not True: problems.append("not silent: %r" % (n["hints"],))
    if n["app_name"] != "ir.lintavel.desk": problems.append("sender %r" % (n["app_name"],))
print("ok" if not problems else "; ".join(problems))
PY
)"

# --- update links: the refused one goes first, so the trusted one's arrival proves it never came
tricky='https://download.lintavel.ir/setup 0.18.exe?a=1&b="2"'"'"'c'"'"' <x>^|;$(id)`id`'
tricky_json="$(/usr/bin/python3 -c 'import json,sys; print(json.dumps({"url": sys.argv[1]}))' "$tricky")"
expect_eq "untrusted link refused" 'error desktop_update_url_is_not_trusted' \
  "$(call open_desktop_update_url '{"url":"https://evil.example/https://lintavel.ir/"}')"
expect_eq "a trusted link holding a NUL is refused, not cut short" \
  'error the address contains a NUL character and cannot be opened whole' \
  "$(call open_desktop_update_url '{"url":"https://lintavel.ir/\u0000@evil.com"}')"
expect_eq "trusted link answers null" "ok null" "$(call open_desktop_update_url "$tricky_json")"
wait_for_lines "$captured" 1 || true
expect_eq "browser got the trusted address as one exact argument, and nothing else" "ok" "$(
  /usr/bin/python3 - "$captured" "$tricky" <<'PY'
import json, sys
starts = [json.loads(l)["argv"] for l in open(sys.argv[1], encoding="utf-8")]
print("ok" if starts == [[sys.argv[2]]] else "browser starts: %r" % (starts,))
PY
)"

# --- access token in the real secret service, each step its own process
expect_eq "nothing kept: get is null" "ok null" "$(call get_secure_auth_token '{}')"
expect_eq "set answers null" "ok null" "$(call set_secure_auth_token '{"token":"tok-€ \"x\""}')"
expect_eq "get in another process reads it back" 'ok "tok-€ \"x\""' "$(call get_secure_auth_token '{}')"
expect_eq "secret-tool sees the entry under the identifier's service" 'tok-€ "x"' \
  "$(/usr/bin/python3 - <<'PY'
import gi
gi.require_version("Secret", "1")
from gi.repository import Secret
schema = Secret.Schema.new("ir.lintavel.desk", Secret.SchemaFlags.DONT_MATCH_NAME,
    {"service": Secret.SchemaAttributeType.STRING, "username": Secret.SchemaAttributeType.STRING})
print(Secret.password_lookup_sync(schema, {"service": "ir.lintavel.desk.auth", "username": "access_token"}, None))
PY
)"
expect_eq "a token holding a NUL is stored whole" "ok null" "$(call set_secure_auth_token '{"token":"ab\u0000cd"}')"
expect_eq "and read back whole" 'ok "ab\u0000cd"' "$(call get_secure_auth_token '{}')"
expect_eq "delete answers null" "ok null" "$(call delete_secure_auth_token '{}')"
expect_eq "get after delete is null" "ok null" "$(call get_secure_auth_token '{}')"
expect_eq "second delete is null too" "ok null" "$(call delete_secure_auth_token '{}')"
printf 'from-file\r\n' >"$XDG_DATA_HOME/ir.lintavel.desk/auth_token"
expect_eq "token file is the fallback" 'ok "from-file\r\n"' "$(call get_secure_auth_token '{}')"
expect_eq "set replaces it" "ok null" "$(call set_secure_auth_token '{"token":"fresh"}')"
expect_eq "token file removed by set" "gone" "$([ -e "$XDG_DATA_HOME/ir.lintavel.desk/auth_token" ] && echo there || echo gone)"
expect_eq "store answers after set" 'ok "fresh"' "$(call get_secure_auth_token '{}')"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"

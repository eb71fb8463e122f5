# Desktop services that end-to-end tests run on their private session bus: a notification
# listener, a secret service and a capture browser. Source this file inside the test's
# dbus-run-session, after HOME / XDG_DATA_HOME / XDG_CONFIG_HOME / XDG_RUNTIME_DIR are set.
# Each start_* function leaves the helper's pid in a variable; stop_desktop_services ends them.

LINTAVEL_HARNESS_DIR="${LINTAVEL_HARNESS_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}"
LINTAVEL_SERVICE_PIDS=()

# Records every notification as one JSON line in $1.
start_notification_listener() {
  local output="$1"
  : >"$output"
  /usr/bin/python3 "$LINTAVEL_HARNESS_DIR/notification-listener.py" "$output" &
  LINTAVEL_SERVICE_PIDS+=("$!")
  gdbus wait --session --timeout 60 org.freedesktop.Notifications
}

# An unlocked keyring on this bus; the password must not be empty or no login keyring is made.
start_secret_service() {
  local password="${1:-lintavel-e2e-keyring}"
  printf '%s' "$password" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  LINTAVEL_SERVICE_PIDS+=("$!")
  gdbus wait --session --timeout 60 org.freedesktop.secrets
}

# Makes the capture browser the default handler of http and https links; every start of it
# appends {"argv": [...]} as one JSON line to $1.
install_capture_browser() {
  local output="$1"
  : >"$output"
  export LINTAVEL_CAPTURE_FILE="$output"
  mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
  cat >"$XDG_DATA_HOME/applications/capture-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Capture Browser
Exec=$LINTAVEL_HARNESS_DIR/capture-browser.py %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
DESKTOP
  cat >"$XDG_CONFIG_HOME/mimeapps.list" <<MIME
[Default Applications]
x-scheme-handler/http=capture-browser.desktop
x-scheme-handler/https=capture-browser.desktop
MIME
}

# Polls until file $1 has at least $2 lines (default 1), for at most $3 seconds (default 5).
wait_for_lines() {
  local file="$1" lines="${2:-1}" deadline=$((SECONDS + ${3:-5}))
  while [ "$(wc -l <"$file" 2>/dev/null || echo 0)" -lt "$lines" ]; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

stop_desktop_services() {
  local pid
  for pid in "${LINTAVEL_SERVICE_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  LINTAVEL_SERVICE_PIDS=()
}

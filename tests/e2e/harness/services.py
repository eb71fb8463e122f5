"""The desktop services of desktop-services.sh for Python tests: notification listener, secret
service and capture browser on the private session bus of run-e2e."""
import json
import os
import subprocess

HARNESS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.environ.get("LINTAVEL_E2E_ROOT", "")


class DesktopServices:
    def __init__(self):
        self.notifications_path = os.path.join(ROOT, "notifications.jsonl")
        self.capture_path = os.path.join(ROOT, "browser.jsonl")
        self._processes = []

    def __enter__(self):
        open(self.notifications_path, "w").close()
        self._start(["/usr/bin/python3", os.path.join(HARNESS, "notification-listener.py"),
                     self.notifications_path], "org.freedesktop.Notifications")
        keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        keyring.stdin.write(b"lintavel-e2e-keyring")
        keyring.stdin.close()
        self._processes.append(keyring)
        self._wait_for_name("org.freedesktop.secrets")
        self._install_capture_browser()
        return self

    def __exit__(self, *_):
        for process in reversed(self._processes):
            process.terminate()
            process.wait()

    def _start(self, args, bus_name):
        self._processes.append(subprocess.Popen(args))
        self._wait_for_name(bus_name)

    @staticmethod
    def _wait_for_name(bus_name):
        subprocess.run(["gdbus", "wait", "--session", "--timeout", "60", bus_name], check=True)

    def _install_capture_browser(self):
        open(self.capture_path, "w").close()
        os.environ["LINTAVEL_CAPTURE_FILE"] = self.capture_path
        data = os.environ["XDG_DATA_HOME"]
        config = os.environ["XDG_CONFIG_HOME"]
        os.makedirs(os.path.join(data, "applications"), exist_ok=True)
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(data, "applications", "capture-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Capture Browser\n"
                    f"Exec={os.path.join(HARNESS, 'capture-browser.py')} %u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n")
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/http=capture-browser.desktop\n"
                    "x-scheme-handler/https=capture-browser.desktop\n")

    def notifications(self):
        with open(self.notifications_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def browser_starts(self):
        with open(self.capture_path, encoding="utf-8", errors="surrogateescape") as f:
            return [json.loads(line)["argv"] for line in f if line.strip()]


def app_data_dir():
    return os.path.join(os.environ["XDG_DATA_HOME"], "ir.lintavel.desk")


def data_file(name):
    return os.path.join(app_data_dir(), name)


def read_json_file(name):
    """The file's JSON value, or None when the file does not exist."""
    try:
        with open(data_file(name), encoding="utf-8") as f:
            return json.loads(f.read())
    except FileNotFoundError:
        return None


def save_temporary_prefix(name):
    """The start of the name of a temporary that a save of the data file `name` writes beside it."""
    return f".{name}.lintavel-save-"


def save_temporaries(name):
    """Names in the data folder that a save of the data file `name` writes and renames."""
    prefix = save_temporary_prefix(name)
    return [n for n in os.listdir(app_data_dir()) if n.startswith(prefix)]

"""The test program's window driven through WebKitWebDriver, in a home of
its own: XDG folders under a temporary directory (the download folder named
"下载", as on a Chinese desktop) and an xdg-open that records what the
window hands to the system instead of opening it."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.webkitgtk.options import Options
from selenium.webdriver.webkitgtk.service import Service

# The process walk that tests/support/run_to_the_end.py uses too.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from process_tree import descendants  # noqa: E402

PROGRAM = os.environ["TESS_AUTOMATION_PROGRAM"]
OUT = Path(os.environ.get("TESS_WEBDRIVER_OUT", "."))

RECORDING_OPENER = """#!/bin/sh
printf '%s\\n' "$1" >>"$(dirname "$0")/opened.txt"
"""


# Counts the page's calls to the shell from here on: they travel as window
# messages ("invoke" and "save" out, "reply" back, each with its id).
WATCH_CALLS = """
if (!window.__bridgeCalls) {
  const calls = { started: 0, inFlight: new Set(), sent: [] };
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || !data) return;
    if (data.tessellarium === 'invoke' || data.tessellarium === 'save') {
      calls.started += 1;
      calls.inFlight.add(data.id);
      calls.sent.push({ id: data.id, payload: data.payload ?? null });
    } else if (data.tessellarium === 'reply') {
      calls.inFlight.delete(data.id);
    }
  });
  Object.defineProperty(window, '__bridgeCalls', { value: calls });
}
"""

# Whether `in_flight` counted calls are unanswered and the page starts no
# other over two frames and a task.
CALLS_SETTLED = """
const [expected, done] = arguments;
const calls = window.__bridgeCalls;
if (!calls) return done(null);
const started = calls.started;
requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() =>
  done(calls.inFlight.size === expected && calls.started === started))));
"""


# Waits are upper limits for a hung window, not a verdict on speed: a machine
# busy with other work may take many times a quiet one's.
WAIT_LIMIT = 90.0


def eventually(check, timeout=WAIT_LIMIT, interval=0.2):
    """Retries check until it returns a true value; answers that value."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = check()
            if value:
                return value
        except (AssertionError, WebDriverException):
            if time.monotonic() > deadline:
                raise
        if time.monotonic() > deadline:
            raise AssertionError(f"still false after {timeout} s: {check}")
        time.sleep(interval)


def alive(pid):
    """Whether the process runs (an ended one waiting for its parent does not)."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class Home:
    """A user's home for the program: XDG folders and a recording opener."""

    def __init__(self, root=None):
        """A fresh temporary home, or the folders under `root` a caller
        prepared (its data folder, for example)."""
        self.root = Path(root) if root else Path(tempfile.mkdtemp(prefix="tess-webdriver-"))
        self.downloads = self.root / "home" / "下载"
        self.bin = self.root / "bin"
        for folder in (self.downloads, self.bin, self.root / "config"):
            folder.mkdir(parents=True, exist_ok=True)
        (self.root / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/下载"\n')
        opener = self.bin / "xdg-open"
        opener.write_text(RECORDING_OPENER)
        opener.chmod(0o755)

    def env(self):
        env = dict(os.environ)
        env.update(
            HOME=str(self.root / "home"),
            XDG_DATA_HOME=str(self.root / "data"),
            XDG_CONFIG_HOME=str(self.root / "config"),
            XDG_CACHE_HOME=str(self.root / "cache"),
            PATH=f"{self.bin}:{env['PATH']}",
            LANG="C.UTF-8",
        )
        return env

    def opened(self):
        """What the window handed to the system opener, in order."""
        log = self.bin / "opened.txt"
        return log.read_text().splitlines() if log.exists() else []

    def write(self, name, text):
        path = self.root / name
        path.write_text(text)
        return str(path)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Window:
    """One run of the test program under a WebDriver session."""

    def __init__(self, home, name, settings=None, trend_config=None, updater_settings=None, feed_certificate=None,
                 program=PROGRAM):
        """updater_settings ({"endpoints", "pubkey"}) and feed_certificate (a
        PEM file) put the release feed on loopback; program may be a wrapper
        that starts the test program."""
        self.home = home
        self.name = name
        options = Options()
        options.binary_location = program
        # The driver matches the name the program gives its automation session.
        options.set_capability("browserName", "Tessellarium")
        if settings:
            options.add_argument("--settings")
            options.add_argument(home.write("settings.env", settings))
        if trend_config:
            options.add_argument("--trend-config")
            options.add_argument(home.write("trend_sources.json", json.dumps(trend_config)))
        if updater_settings:
            options.add_argument("--updater-settings")
            options.add_argument(home.write("updater_settings.json", json.dumps(updater_settings)))
        if feed_certificate:
            options.add_argument("--feed-certificate")
            options.add_argument(feed_certificate)
        OUT.mkdir(parents=True, exist_ok=True)
        # The driver starts the program with its own environment.
        self.service = Service(executable_path=shutil.which("WebKitWebDriver"), env=home.env(),
                               log_path=str(OUT / f"{name}-driver.log"))
        self.service.start()
        self.driver = webdriver.Remote(command_executor=self.service.service_url, options=options)
        self.driver.implicitly_wait(0)
        self.watch_calls()
        eventually(lambda: self.driver.execute_script("return document.querySelector('#root > *') !== null"))

    def find(self, by, value, timeout=WAIT_LIMIT):
        return eventually(lambda: self.driver.find_element(by, value), timeout)

    def button(self, text, timeout=WAIT_LIMIT):
        """The visible button whose text or title contains text."""
        xpath = f"//button[contains(normalize-space(.), '{text}') or contains(@title, '{text}')]"
        return eventually(lambda: next((b for b in self.driver.find_elements(By.XPATH, xpath) if b.is_displayed()), None),
                          timeout)

    def text_shown(self, text, timeout=WAIT_LIMIT):
        return eventually(lambda: text in self.driver.find_element(By.TAG_NAME, "body").text, timeout)

    def seed_storage(self, items):
        """Sets the page's local storage as an earlier run left it (None removes
        a key), and reloads."""
        self.driver.execute_script(
            "for (const [key, value] of Object.entries(arguments[0]))"
            " value === null ? localStorage.removeItem(key) : localStorage.setItem(key, value);", items)
        self.driver.refresh()
        self.watch_calls()
        eventually(lambda: self.driver.execute_script("return document.querySelector('#root > *') !== null"))

    def watch_calls(self):
        """Counts the page's calls to the shell from now until the page is
        reloaded (call it again after a reload)."""
        self.driver.execute_script(WATCH_CALLS)

    def calls_sent(self):
        """The calls counted so far, in order: their ids and payloads."""
        return self.driver.execute_script("return window.__bridgeCalls.sent")

    def calls_settled(self, in_flight=0):
        """Waits until `in_flight` of the counted calls are unanswered and the
        page starts no other over two frames: what the page does by itself has
        settled, and a call it were to make would have been made. A check that
        nothing was sent follows this, never a fixed wait."""
        def settled():
            quiet = self.driver.execute_async_script(CALLS_SETTLED, in_flight)
            assert quiet is not None, "the page's calls are not counted: watch_calls after a reload"
            return quiet
        eventually(settled)

    def invoke(self, command, args):
        """One call of the program's bridge, as the page makes it."""
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window.__TESS__.invoke(arguments[0], arguments[1]).then(done, (error) => done({ failed: String(error) }));",
            command, args)

    def shot(self, step):
        # What the page changed last is on the screen only after its next paint.
        self.driver.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));")
        self.driver.save_screenshot(str(OUT / f"{self.name}-{step}.png"))

    def processes(self):
        """The program and the web processes under it (they keep the page's
        storage), by process id."""
        return descendants(self.service.process.pid)

    def close(self):
        """Ends the session and waits for the program and its web processes to
        end. The driver kills the program soon after asking its window to
        close, sooner than a user's close would: what a test reads after a
        restart must be in the store before."""
        running = self.processes()
        try:
            self.driver.quit()
        except WebDriverException:
            pass
        self.service.stop()
        eventually(lambda: not any(alive(pid) for pid in running), 30)

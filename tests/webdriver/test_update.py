"""The update dialog and the settings card in the real window, against a
loopback https release feed: the page reads the feed itself and the shell's
updater reads it too, both trusting this run's certificate only. A newer
release is offered at start and put off; an install into a folder the
program cannot write fails with the install failure text; a check by hand
says the program is up to date, or names the feed's failure. Installing and restarting for real is update_e2e.sh's road."""

import json
import os
import unittest
from pathlib import Path

from selenium.webdriver.common.by import By

from stand_ins import StandIn, json_answer, loopback_certificate
from window_session import PROGRAM, Home, Window, eventually

FEED = "/desktop-releases/latest.json"
PACKAGE = "/tessellarium-update.tar.gz"
CURRENT = os.environ["TESS_PROGRAM_VERSION"]
NEWER = ".".join(str(int(part) + (index == 0)) for index, part in enumerate(CURRENT.split("-")[0].split(".")))
NOTES = "修复了导出图片的问题。\n<b>标记只是文字</b>"
PUBLIC_KEY = json.loads((Path(__file__).parent / "../../src/shell/updater_settings.json").read_text())["pubkey"]

# The program's folder, read-only for the program alone: a mount namespace
# of its own binds the folder over itself without write access.
READ_ONLY_FOLDER_LAUNCHER = """#!/bin/sh
exec unshare -rm sh -c 'mount --bind -o ro "$1" "$1" && shift && exec "$@"' sh "{folder}" "{program}" "$@"
"""


def release(origin, version, notes=""):
    return {"version": version, "notes": notes, "pub_date": "2026-12-01T00:00:00Z",
            "platforms": {"linux-x86_64": {"url": f"{origin}{PACKAGE}", "signature": "c2lnbmF0dXJl"}}}


class Update(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.certificate = loopback_certificate(self.home.root)
        self.feed = StandIn({("GET", FEED): lambda _: json_answer(self.manifest)}, cors=True,
                            certificate=self.certificate)
        self.manifest = release(self.feed.origin, NEWER, NOTES)
        self.window = None

    def tearDown(self):
        if self.window:
            self.window.shot("end")
            self.window.close()
        self.feed.close()
        self.home.remove()

    def open_window(self, name, program=PROGRAM):
        self.window = Window(self.home, name, program=program, feed_certificate=self.certificate[0],
                             updater_settings={"endpoints": [f"{self.feed.origin}{FEED}"], "pubkey": PUBLIC_KEY})
        return self.window

    def feed_readers(self):
        """The user agents that read the feed (the page's and the updater's),
        in order; the page asks with a query that defeats caches."""
        return [headers.get("User-Agent", "") for path, headers in self.feed.request_headers
                if path.split("?")[0] == FEED]

    def offered_dialog(self, window):
        dialog = window.find(By.CSS_SELECTOR, "[role='dialog'].update-dialog")
        window.text_shown("发现新版本")
        # The updater found a package too, so the offer can be installed.
        eventually(lambda: f"Tessellarium/{CURRENT}" in self.feed_readers())
        eventually(lambda: window.button("立即更新").is_enabled())
        return dialog

    def test_newer_release_offered_at_start_is_put_off(self):
        window = self.open_window("update-offered")
        dialog = self.offered_dialog(window)
        self.assertIn(f"当前版本 {CURRENT}，最新版本 {NEWER}。", dialog.text)
        # The notes are the feed's text, shown as text.
        notes = dialog.find_element(By.CSS_SELECTOR, ".update-notes")
        self.assertEqual(notes.text, NOTES)
        self.assertEqual(notes.find_elements(By.TAG_NAME, "b"), [])
        window.shot("dialog")

        window.button("稍后再说").click()
        eventually(lambda: not window.driver.find_elements(By.CSS_SELECTOR, "[role='dialog']"))
        window.shot("put-off")
        self.assertNotIn(PACKAGE, self.feed.paths())

    def test_install_into_a_folder_the_program_cannot_write_fails(self):
        folder = Path(PROGRAM).resolve().parent
        launcher = self.home.bin / "read-only-program"
        launcher.write_text(READ_ONLY_FOLDER_LAUNCHER.format(folder=folder, program=Path(PROGRAM).resolve()))
        launcher.chmod(0o755)
        window = self.open_window("update-read-only", program=str(launcher))
        dialog = self.offered_dialog(window)
        window.button("立即更新").click()
        status = eventually(lambda: dialog.find_element(By.CSS_SELECTOR, ".update-status").text)
        self.assertEqual(status, "安装更新失败。")
        window.shot("refused")
        # Refused before anything was downloaded, and the offer can be put off.
        self.assertNotIn(PACKAGE, self.feed.paths())
        self.assertTrue(window.button("稍后再说").is_enabled())

    def test_check_by_hand_says_up_to_date_or_names_the_failure(self):
        self.manifest = release(self.feed.origin, CURRENT)
        window = self.open_window("update-check")
        eventually(lambda: len(self.feed_readers()) >= 2)
        window.button("设置").click()
        card = window.find(By.CSS_SELECTOR, ".software-update-card")
        card.find_element(By.XPATH, ".//button[contains(., '检查更新')]").click()
        eventually(lambda: card.find_element(By.CSS_SELECTOR, ".update-status").text == "当前已是最新版本。")
        self.assertEqual(window.driver.find_elements(By.CSS_SELECTOR, "[role='dialog']"), [])
        window.shot("up-to-date")

        # The feed's host goes away: the web view's own words for the failed
        # request are shown.
        self.feed.close()
        card.find_element(By.XPATH, ".//button[contains(., '检查更新')]").click()
        eventually(lambda: card.find_element(By.CSS_SELECTOR, ".update-status").text == "Load failed")
        window.shot("unreachable")

if __name__ == "__main__":
    unittest.main()

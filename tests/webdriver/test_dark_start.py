"""A window whose page was last in the dark theme starts dark: no frame of
the start shows the light background before the page applies its theme."""

import os
import subprocess
import time
import unittest

from selenium.webdriver.common.by import By

from window_session import OUT, PROGRAM, Home, Window, eventually

# A band of the window's page where only the body's background shows at start.
REGION = {"x": 400, "y": 600, "width": 600, "height": 40}
LIGHT = 180  # the mean brightness of the light theme's grey is about 243, the dark blue's about 31


def frame_brightness(seconds):
    """The mean brightness of REGION on the display, frame by frame."""
    grab = subprocess.run(
        ["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-framerate", "30",
         "-video_size", f"{REGION['width']}x{REGION['height']}",
         "-i", f"{os.environ['DISPLAY']}+{REGION['x']},{REGION['y']}", "-t", str(seconds),
         "-vf", "scale=1:1:flags=area,format=gray", "-f", "rawvideo", "-"],
        capture_output=True, check=True)
    return list(grab.stdout)


class DarkStart(unittest.TestCase):
    def setUp(self):
        self.home = Home()

    def tearDown(self):
        self.home.remove()

    def test_dark_theme_starts_without_a_light_frame(self):
        window = Window(self.home, "dark-start")
        try:
            window.button("设置").click()
            window.find(By.CSS_SELECTOR, "button.wide-button").click()
            eventually(lambda: window.driver.execute_script("return document.documentElement.classList.contains('dark')"))
            window.shot("settings")
            time.sleep(0.5)
        finally:
            window.close()

        # The root window shows Xvfb's black; the program opens over it.
        program = subprocess.Popen([PROGRAM], env=self.home.env(), stderr=open(OUT / "dark-start-restarted.log", "w"))
        try:
            frames = frame_brightness(12)
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x860",
                            "-i", os.environ["DISPLAY"], "-frames:v", "1", str(OUT / "dark-start-restarted.png")],
                           check=True)
        finally:
            program.terminate()
            program.wait()
        light = [index for index, value in enumerate(frames) if value > LIGHT]
        self.assertEqual(light, [], f"light frames at {light} of {frames}")
        self.assertLess(frames[-1], 60, frames)


if __name__ == "__main__":
    unittest.main()

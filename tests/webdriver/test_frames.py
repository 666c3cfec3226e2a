"""The app's own page never runs inside a frame. A web page in a frame like
the trends preview's may frame tessellarium://localhost/ in turn: that would
be a second app with the app's origin and local storage under a page of
someone else's (a click-jacking surface). The nested frame stays empty."""

import unittest

from stand_ins import StandIn
from window_session import Home, Window

# Tells the window once it has loaded: its load waits for the nested frame,
# whether that frame loaded or was refused.
OUTER = b"""<!doctype html><html><body onload="top.postMessage('outer-loaded', '*')">
<iframe src="tessellarium://localhost/"></iframe>
</body></html>"""

# Frames the web page as the trends preview does, and answers what the
# nested frame holds once the web page has loaded: its address when the window may read
# it (only the app's own origin can be read), else the reason it cannot.
FRAME_AND_READ = """
const done = arguments[arguments.length - 1];
window.addEventListener('message', (event) => {
  if (event.data !== 'outer-loaded') return;
  try {
    done(frame.contentWindow.frames[0].location.href);
  } catch (error) {
    done('unreadable: ' + error.name);
  }
});
const frame = document.createElement('iframe');
frame.sandbox = 'allow-forms allow-same-origin allow-scripts';
frame.src = arguments[0];
document.body.append(frame);
"""


class Frames(unittest.TestCase):
    def setUp(self):
        self.web = StandIn({("GET", "/outer.html"): lambda _: (200, "text/html; charset=utf-8", OUTER)})
        self.home = Home()
        self.window = Window(self.home, "nested-app-frame")

    def tearDown(self):
        self.window.close()
        self.web.close()
        self.home.remove()

    def test_app_page_in_a_nested_frame_is_refused(self):
        self.window.driver.set_script_timeout(90)
        nested = self.window.driver.execute_async_script(FRAME_AND_READ, f"{self.web.origin}/outer.html")
        self.assertEqual(self.web.paths(), ["/outer.html"])
        self.assertEqual(nested, "unreadable: SecurityError")
        # The window's own page stays where it was.
        self.assertTrue(self.window.driver.current_url.startswith("tessellarium://localhost/"))


if __name__ == "__main__":
    unittest.main()

"""The bridge in the real window: a call answered long after it was made,
when WebKit has let go of the script context its message came in and the
calls made since came in a new one, still gets its answer, and the window
goes on answering; an answer to a page that has since been reloaded lands
in none of the new page's calls."""

import json
import time
import unittest

from stand_ins import HeldAnswers, StandIn, json_answer
from window_session import Home, Window, eventually

API = "/v1/tessellarium"
SKILLS = ("POST", f"{API}/api/skills/execute")
# WebKit lets go of its message context after ten idle seconds.
CONTEXT_IDLE_RELEASE = 10.0


def skill_request(text):
    return {"request": {"accessKey": "loopback-key", "machineId": "machine", "skillId": "tessellarium.copywriting",
                        "params": {"text": text}}}


class Bridge(unittest.TestCase):
    def setUp(self):
        self.held = HeldAnswers()
        self.gateway = StandIn({SKILLS: self.held})
        self.home = Home()
        self.window = Window(self.home, "bridge-late", settings=f"RELAYDOCK_API_BASE={self.gateway.origin}{API}\n")

    def tearDown(self):
        self.held.release()
        self.window.close()
        self.gateway.close()
        self.home.remove()

    def start_call(self, name, args):
        """Makes a call the page does not wait for; its outcome lands in
        window.__late[name]."""
        self.window.driver.execute_script(
            "const [name, args] = arguments; window.__late = window.__late || {};"
            "window.__TESS__.invoke('execute_skill', args).then("
            "  (value) => { window.__late[name] = { value }; },"
            "  (error) => { window.__late[name] = { failed: String(error) }; });", name, args)

    def call_id(self, name):
        """The number the page gave the call start_call named `name`."""
        return next(call["id"] for call in self.window.calls_sent() if f'"{name}"' in (call["payload"] or ""))

    def outcome(self, name):
        return eventually(lambda: self.window.driver.execute_script("return (window.__late || {})[arguments[0]]", name))

    def test_answer_after_the_message_context_was_released(self):
        for round in range(3):
            name = f"late-{round}"
            self.start_call(name, skill_request(name))
            eventually(lambda: self.held.count() == round + 1)
            # Nothing reaches the shell meanwhile, so WebKit lets its context go;
            # the calls after it come in a new one.
            time.sleep(CONTEXT_IDLE_RELEASE + 3)
            for _ in range(3):
                self.assertNotIn("failed", self.window.invoke("db_get_active_history_id", {}))
            self.held.answer(round, json_answer({"result": {"answer": f"迟到的答案{round}"}}))
            self.assertIn(f"迟到的答案{round}", json.dumps(self.outcome(name), ensure_ascii=False))
        self.assertNotIn("failed", self.window.invoke("db_list_history", {"request": {}}))

    def quick_calls(self, count):
        for _ in range(count):
            self.assertNotIn("failed", self.window.invoke("db_get_active_history_id", {}))

    def test_answer_to_a_reloaded_page_lands_nowhere(self):
        # Each page numbers its calls from one, and both pages make about the
        # same calls at start: the old page's call and the new page's waiting
        # ones are brought to the same numbers.
        self.quick_calls(20)
        self.start_call("before", skill_request("before"))
        eventually(lambda: self.held.count() == 1)
        old_number = self.call_id("before")
        self.window.driver.refresh()
        self.window.watch_calls()
        eventually(lambda: self.window.driver.execute_script("return document.querySelector('#root > *') !== null"))
        self.quick_calls(14)
        after = [f"after-{index}" for index in range(12)]
        for name in after:
            self.start_call(name, skill_request(name))
        eventually(lambda: self.held.count() == 1 + len(after))
        self.assertIn(old_number, [self.call_id(name) for name in after],
                      "the old page's call shares its number with none of the new page's waiting calls")
        self.held.answer(0, json_answer({"result": {"answer": "旧页面的答案"}}))
        # Quick calls after it: the old answer has come back through the shell.
        eventually(lambda: self.held.sent(0))
        self.quick_calls(5)
        self.assertEqual(self.window.driver.execute_script("return window.__late || {}"), {})
        # The calls reach the gateway in any order: each is answered with its own name.
        for index in range(1, 1 + len(after)):
            asked = json.dumps(self.held.body(index))
            name = next(name for name in after if f'"{name}"' in asked)
            self.held.answer(index, json_answer({"result": {"answer": name}}))
        for name in after:
            self.assertIn(name, json.dumps(self.outcome(name)))


if __name__ == "__main__":
    unittest.main()

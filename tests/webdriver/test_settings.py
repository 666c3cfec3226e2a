"""The settings screen in the real window: the language and the theme stay
after the program restarts, and the AI gateway key typed there is what the
next image generation sends; with none saved, nothing leaves and the page
says where to set it, in the UI's language."""

import json
import os
import stat
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from stand_ins import StandIn, json_answer, solid_png
from window_session import Home, Window, eventually

API = "/v1/tessellarium"
KEY = "AK-typed-in-settings"
PLAN = {"message": "简洁的咖啡海报。", "image_prompt": "coffee poster", "aspect_ratio": "3:4",
        "poster_meta": {"style": "极简"}}


class Settings(unittest.TestCase):
    def setUp(self):
        self.gateway = StandIn({})
        self.gateway.routes.update({
            ("POST", "/chat"): lambda _: json_answer({"choices": [{"message": {"content": json.dumps(PLAN)}}]}),
            ("POST", f"{API}/images/generations"):
                lambda _: json_answer({"data": [{"url": f"{self.gateway.origin}/poster.png"}]}),
            ("GET", "/poster.png"): lambda _: (200, "image/png", solid_png(30, 40, (90, 60, 40))),
        })
        self.home = Home()
        self.window = None

    def tearDown(self):
        self.close_window()
        self.gateway.close()
        self.home.remove()

    def open_window(self, name):
        self.close_window()
        self.window = Window(self.home, name, settings=f"RELAYDOCK_API_BASE={self.gateway.origin}{API}\n")
        return self.window

    def close_window(self):
        if self.window:
            self.window.shot("end")
            self.window.close()
            self.window = None

    def ask_for_poster(self, window, nav, *placeholders):
        """From step 1's idea, or from the chat's composer, which keeps a
        refused ask's text."""
        window.button(nav).click()
        idea = window.find(By.CSS_SELECTOR, ", ".join(f"[role='textbox'][aria-label*='{text}'], textarea[aria-label*='{text}']" for text in placeholders))
        idea.click()
        idea.send_keys(Keys.CONTROL, "a")
        idea.send_keys("咖啡店开业海报", Keys.ENTER)

    def page_state(self, window):
        return window.driver.execute_script(
            "return [document.documentElement.lang, document.documentElement.classList.contains('dark'),"
            " document.querySelector('h1.screen-title')?.textContent ?? null]")

    def test_language_and_theme_stay_after_a_restart(self):
        window = self.open_window("settings-english")
        window.button("设置").click()
        window.find(By.XPATH, "//h1[normalize-space(.)='设置']")
        window.button("English").click()
        window.find(By.XPATH, "//h1[normalize-space(.)='Settings']")
        window.button("Light mode").click()
        window.button("Dark mode")
        self.assertEqual(self.page_state(window), ["en", True, "Settings"])
        window.shot("english-dark")
        # In English, a creation without a key says so in English, and sends nothing.
        self.ask_for_poster(window, "Poster", "Describe your poster goal")
        window.text_shown("Enter your AI gateway key in Settings first")
        window.shot("english-no-key")
        self.assertEqual(self.gateway.requests, [])

        window = self.open_window("settings-english-restarted")
        window.button("Settings").click()
        eventually(lambda: self.page_state(window) == ["en", True, "Settings"])
        window.shot("restarted")
        window.button("中文").click()
        window.find(By.XPATH, "//h1[normalize-space(.)='设置']")
        window.button("深色模式").click()
        window.button("浅色模式")

        window = self.open_window("settings-chinese-restarted")
        window.button("设置").click()
        eventually(lambda: self.page_state(window) == ["zh", False, "设置"])
        window.shot("restarted")

    def test_gateway_key_typed_in_settings_is_the_bearer_of_the_next_image(self):
        window = self.open_window("gateway-key")
        self.ask_for_poster(window, "海报创作", "描述你的海报用途", "描述你想要的海报")
        window.text_shown("请先在设置中填写 AI 网关密钥")
        window.shot("no-key")
        self.assertEqual(self.gateway.requests, [])

        window.button("设置").click()
        card = window.find(By.CSS_SELECTOR, ".gateway-key-card")
        window.text_shown("尚未保存 AI 网关密钥。")
        field = card.find_element(By.CSS_SELECTOR, "input[aria-label='AI 网关密钥']")
        self.assertEqual(field.get_attribute("type"), "password")
        field.send_keys(KEY)
        card.find_element(By.CSS_SELECTOR, "button[aria-label='显示密钥']").click()
        self.assertEqual(field.get_attribute("type"), "text")
        window.shot("key-shown")
        card.find_element(By.CSS_SELECTOR, "button[aria-label='隐藏密钥']").click()
        self.assertEqual(field.get_attribute("type"), "password")
        card.find_element(By.XPATH, ".//button[normalize-space(.)='保存']").click()
        window.text_shown("已保存 AI 网关密钥。")
        self.assertEqual(field.get_attribute("value"), "")
        self.assertNotIn(KEY, window.driver.page_source)
        window.shot("key-saved")

        # Saved where the requests read it, in the web view's owner-only folder,
        # and still saved after a restart.
        web_data = self.home.root / "data" / "tessellarium"
        self.assertEqual(stat.S_IMODE(os.stat(web_data).st_mode), 0o700)
        window = self.open_window("gateway-key-restarted")
        window.button("设置").click()
        window.text_shown("已保存 AI 网关密钥。")
        self.assertEqual(window.driver.execute_script(
            "return localStorage.getItem('tessellarium_gateway_access_key')"), KEY)

        self.ask_for_poster(window, "海报创作", "描述你的海报用途", "描述你想要的海报")
        window.text_shown(PLAN["message"])
        images = eventually(lambda: self.gateway.headers(f"{API}/images/generations"))
        self.assertEqual(images[0].get("Authorization"), f"Bearer {KEY}")
        window.shot("poster")


if __name__ == "__main__":
    unittest.main()

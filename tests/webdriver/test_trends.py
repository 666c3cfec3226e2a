"""The trends screen in the real window: the preview frame loads the item's
page, "原文" goes to the system browser, "用作灵感" carries the item to step 1."""

import unittest

from selenium.webdriver.common.by import By

from stand_ins import StandIn, page, rss
from window_session import Home, Window, eventually

ARTICLE = "文章正文：编译器的新版本带来了增量编译。"


class TrendsScreen(unittest.TestCase):
    def setUp(self):
        self.site = StandIn({})
        self.site.routes.update({
            ("GET", "/tech.xml"): rss([("开源编译器发布新版本", f"{self.site.origin}/article", "编译速度提升一倍")]),
            ("GET", "/article"): page(f"<article><p>{ARTICLE}</p></article>"),
        })
        self.home = Home()
        config = {
            "categories": [{"id": "tech", "name": "科技", "tone": "sky"}],
            "sources": [{"id": "loop_tech", "name": "环回科技", "category": "tech",
                         "url": f"{self.site.origin}/tech.xml", "prefer_json": False}],
        }
        self.window = Window(self.home, "trends", trend_config=config)

    def tearDown(self):
        self.window.close()
        self.site.close()
        self.home.remove()

    def test_preview_original_and_inspiration(self):
        window, driver = self.window, self.window.driver
        window.button("热门资讯").click()
        item = window.find(By.XPATH, "//*[contains(@class,'trend-item')][contains(., '开源编译器发布新版本')]")
        window.shot("screen")

        # The frame is made during the click; its page is the frame's own,
        # not a window navigation for the system browser.
        item.find_element(By.CSS_SELECTOR, "button.trend-item-title").click()
        frame = window.find(By.CSS_SELECTOR, "iframe[title='原文预览']")
        eventually(lambda: "/article" in self.site.paths())
        driver.switch_to.frame(frame)
        eventually(lambda: ARTICLE in driver.find_element(By.TAG_NAME, "body").text)
        driver.switch_to.default_content()
        window.shot("preview")
        self.assertEqual(self.home.opened(), [])
        window.button("关闭预览").click()

        item.find_element(By.LINK_TEXT, "原文").click()
        eventually(lambda: self.home.opened() == [f"{self.site.origin}/article"])

        item.find_element(By.XPATH, ".//button[contains(., '用作灵感')]").click()
        window.text_shown("热点标题：开源编译器发布新版本")
        window.text_shown(ARTICLE)
        window.shot("hand-off")
        self.assertEqual(driver.current_url, "tessellarium://localhost/index.html")


if __name__ == "__main__":
    unittest.main()

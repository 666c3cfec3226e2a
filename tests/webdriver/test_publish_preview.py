"""The publish data preview in the real window: data taller than the window
scrolls inside the dialog, which keeps its heading and copy button in sight."""

import unittest

from selenium.webdriver.common.by import By

from window_session import Home, Window, eventually


def long_article_record():
    """An article at the publish step whose data runs to thirty pictures."""
    at = "2026-01-01T08:00:00.000Z"
    media = [{"id": number, "status": "completed", "url": f"https://cdn.example/p{number}.png",
              "remoteUrl": f"https://cdn.example/p{number}.png"} for number in range(30)]
    snapshot = {"currentStep": 4, "shortDramaSubStep": 1, "inputContent": "三十张图的长文", "contentType": "article",
                "inputFiles": [], "inputImages": [], "inputAudios": [], "posterAspectRatio": "custom",
                "contentVideoAspectRatio": "9:16", "contentVideoAudioRole": "voiceover",
                "contentVideoGenerationMode": "split", "modelOverrides": {},
                "outlineData": {"type": "article", "title": "三十张图的长文"},
                "finalContent": {"articleTitle": "三十张图的长文", "articleContent": "# 三十张图的长文\n", "mediaItems": media}}
    return {"recordKind": "creation", "recordType": "article", "status": "completed", "unread": False,
            "createdAt": at, "updatedAt": at, "id": "article-long", "title": "三十张图的长文", "snapshot": snapshot}


class PublishPreview(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.window = Window(self.home, "publish-preview")

    def tearDown(self):
        self.window.close()
        self.home.remove()

    def test_long_data_scrolls_inside_the_window(self):
        # Regression: the dialog grew past the window's bottom edge and hid "复制 JSON".
        window = self.window
        self.assertNotIn("failed", window.invoke("db_upsert_history", {"record": long_article_record()}))
        window.driver.refresh()
        window.find(By.XPATH, "//*[contains(@class,'recent-entry')][contains(., '三十张图的长文')]").click()
        window.button("预览发布数据").click()
        dialog = window.find(By.CSS_SELECTOR, "[role='dialog'][aria-label='发布数据']")
        copy = dialog.find_element(By.XPATH, ".//button[contains(., '复制 JSON')]")
        data = dialog.find_element(By.TAG_NAME, "pre")
        height = window.driver.execute_script("return innerHeight")
        for element in (dialog, copy):
            top, bottom = window.driver.execute_script(
                "const box = arguments[0].getBoundingClientRect(); return [box.top, box.bottom];", element)
            self.assertGreaterEqual(top, 0)
            self.assertLessEqual(bottom, height, f"{element.text[:20]!r} ends at {bottom} in a {height} px window")
        self.assertTrue(window.driver.execute_script("return arguments[0].scrollHeight > arguments[0].clientHeight", data))
        window.driver.execute_script("arguments[0].scrollTo(0, arguments[0].scrollHeight)", data)
        eventually(lambda: "p29.png" in data.text)
        window.shot("long-data")
        copy.click()
        window.button("已复制")


if __name__ == "__main__":
    unittest.main()

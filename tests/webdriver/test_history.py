"""The history in the real window: the history screen's search, renames on
the screen and through the sidebar's menu (the window's own prompt), and
deletions the window's own confirmation lets through or holds back."""

import subprocess
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from window_session import Home, Window, eventually

TITLES = ["秋天的咖啡馆探店笔记", "冬日围巾的五种系法", "春季护肤 100% 必做"]


def record(number, title):
    at = f"2026-01-0{number}T08:00:00.000Z"
    snapshot = {"currentStep": 1, "shortDramaSubStep": 1, "inputContent": title, "contentType": "image",
                "inputFiles": [], "inputImages": [], "inputAudios": [], "posterAspectRatio": "custom",
                "contentVideoAspectRatio": "9:16", "contentVideoAudioRole": "voiceover",
                "contentVideoGenerationMode": "auto", "modelOverrides": {}, "outlineData": None, "finalContent": None}
    return {"recordKind": "creation", "recordType": "image", "status": "idle", "unread": False, "createdAt": at,
            "updatedAt": at, "id": f"record-{number}", "title": title, "snapshot": snapshot}


class History(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.window = Window(self.home, "history")

    def tearDown(self):
        self.window.shot("end")
        self.window.close()
        self.home.remove()

    def stored(self):
        return {entry["id"]: (entry["title"], entry.get("titleLocked", False))
                for entry in self.window.invoke("db_list_history", {"request": {}})}

    def rows(self):
        # A title's shown text is isolated by direction marks; its tooltip is the title.
        return [title.get_attribute("title")
                for title in self.window.driver.find_elements(By.CSS_SELECTOR, ".history-row .row-title")]

    def row(self, text):
        return self.window.find(By.XPATH, f"//li[contains(@class,'history-row')][contains(., '{text}')]")

    def row_button(self, text, label):
        """A row's button, shown while the pointer is over the row."""
        row = self.row(text)
        self.pointer(row)
        return row.find_element(By.CSS_SELECTOR, f"button[aria-label='{label}']")

    def pointer(self, element, *then):
        """The X pointer moved over the element, as the user moves it (the
        window's own pointer, which the driver's moves do not replace), then
        xdotool's further commands."""
        x, y = self.window.driver.execute_script(
            "const box = arguments[0].getBoundingClientRect();"
            "return [screenX + box.left + box.width / 2, screenY + box.top + box.height / 2].map(Math.round);", element)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), *then], check=True, timeout=10)

    def right_click(self, element):
        # WebKit's driver releases a right button as the left one, which
        # clicks what it pressed; the X pointer clicks as a user does.
        self.pointer(element, "click", "3")

    def sidebar_menu(self, text, item):
        entry = self.window.find(By.XPATH, f"//*[contains(@class,'recent-entry')][contains(., '{text}')]")
        self.right_click(entry)
        self.window.find(By.XPATH, f"//*[@role='menu']//*[@role='menuitem'][normalize-space(.)='{item}']").click()
        return eventually(lambda: self.window.driver.switch_to.alert)

    def test_search_rename_delete(self):
        window = self.window
        driver = window.driver
        for number, title in enumerate(TITLES, 1):
            self.assertNotIn("failed", window.invoke("db_upsert_history", {"record": record(number, title)}))
        window.seed_storage({})
        window.find(By.XPATH, "//div[@class='recent-head']/button").click()
        eventually(lambda: len(self.rows()) == 3)
        window.shot("list")

        search = window.find(By.CSS_SELECTOR, ".history-page input[type='search']")
        search.send_keys("围巾")
        eventually(lambda: self.rows() == ["冬日围巾的五种系法"])
        # The user's "%" is a character, not a pattern.
        search.clear()
        search.send_keys("100%")
        eventually(lambda: self.rows() == ["春季护肤 100% 必做"])
        window.shot("search")
        search.clear()
        search.send_keys("不存在的内容")
        window.text_shown("没有找到匹配的历史。")
        search.send_keys(Keys.CONTROL, "a", Keys.NULL, Keys.BACKSPACE)
        eventually(lambda: len(self.rows()) == 3)

        # On the screen: the title turns into a field; Enter keeps the new one. (WebKit's
        # driver types no characters beyond the BMP, so the titles keep to it.)
        self.row_button("咖啡馆", "重命名").click()
        field = window.find(By.CSS_SELECTOR, ".history-row .rename-field")
        field.send_keys(Keys.CONTROL, "a", Keys.NULL)
        field.send_keys(Keys.BACKSPACE)
        field.send_keys("探店合集·秋")
        self.assertEqual(field.get_attribute("value"), "探店合集·秋")
        field.send_keys(Keys.ENTER)
        self.row("探店合集")
        eventually(lambda: self.stored()["record-1"] == ("探店合集·秋", True))

        # Through the sidebar: the window's prompt holds the old title.
        prompt = self.sidebar_menu("冬日围巾", "重命名")
        self.assertEqual(prompt.text, "重命名")
        prompt.dismiss()
        self.assertEqual(self.stored()["record-2"], ("冬日围巾的五种系法", False))
        prompt = self.sidebar_menu("冬日围巾", "重命名")
        prompt.send_keys("围巾系法合集")
        prompt.accept()
        eventually(lambda: self.stored()["record-2"] == ("围巾系法合集", True))
        self.row("围巾系法合集")
        eventually(lambda: driver.find_elements(By.XPATH, "//*[contains(@class,'recent-entry')][contains(., '围巾系法合集')]"))

        # A deletion the user holds back keeps the record; one let through removes it.
        self.row_button("春季护肤", "删除").click()
        confirm = eventually(lambda: driver.switch_to.alert)
        self.assertEqual(confirm.text, "删除这条历史记录吗？")
        confirm.dismiss()
        self.assertIn("record-3", self.stored())
        self.row_button("春季护肤", "删除").click()
        eventually(lambda: driver.switch_to.alert).accept()
        eventually(lambda: len(self.rows()) == 2)
        self.assertEqual(sorted(self.stored()), ["record-1", "record-2"])

        confirm = self.sidebar_menu("探店合集", "删除")
        self.assertEqual(confirm.text, "删除这条历史记录吗？")
        confirm.accept()
        eventually(lambda: self.rows() == ["围巾系法合集"])
        self.assertEqual(list(self.stored()), ["record-2"])
        window.shot("after-delete")


if __name__ == "__main__":
    unittest.main()

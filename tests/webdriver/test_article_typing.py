"""Typing into the article editor in the real window (WebKitGTK): a line
feed and a second line typed at the end of a block, spaces typed after "AI"
in a component field, and Enter twice at a block's end stay as typed; the
blank line becomes a new paragraph once the block is left."""

import base64
import json
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from stand_ins import StandIn, json_answer, solid_png
from window_session import Home, Window, eventually

API = "/v1/tessellarium"
DATA_CARD = '<section class="ts-data-card">\n<p><strong>AI</strong></p>\n<p>三分钟写完一份清单</p>\n</section>'
ARTICLE = "\n\n".join(["## 为什么要写清单", "第一行", DATA_CARD, "最后一段正文。"])
PICTURE = base64.b64encode(solid_png(64, 36, (90, 140, 200))).decode()


def article_record():
    snapshot = {
        "currentStep": 3, "shortDramaSubStep": 1, "contentType": "article", "inputContent": "清单文章",
        "inputFiles": [], "posterAspectRatio": "custom", "contentVideoAspectRatio": "9:16",
        "contentVideoAudioRole": "voiceover", "contentVideoGenerationMode": "split", "modelOverrides": {},
        "finalContent": None,
        "outlineData": {"type": "article", "style": "简洁",
                        "thumbnail_card": {"index": 0, "type": "thumbnail", "content": "清单封面"}},
    }
    at = "2026-01-01T08:00:00.000Z"
    return {"recordKind": "creation", "recordType": "article", "status": "idle", "unread": False, "createdAt": at,
            "updatedAt": at, "id": "article-1", "title": "清单文章", "snapshot": snapshot}


def skill_answer(body):
    request = json.loads(body)
    if request["skillId"] == "tessellarium.copywriting":
        content = f"<title>清单的力量</title><abstract>概述</abstract><article>{ARTICLE}</article>"
    else:
        content = json.dumps({"prompt": "画面：清单"})
    return json_answer({"result": {"choices": [{"message": {"content": content}}]}})


class ArticleTyping(unittest.TestCase):
    def setUp(self):
        self.gateway = StandIn({
            ("POST", f"{API}/api/skills/execute"): skill_answer,
            ("POST", f"{API}/images/generations"): lambda _: json_answer({"data": [{"b64_json": PICTURE}]}),
        })
        self.home = Home()
        self.window = Window(self.home, "article-typing", settings=f"RELAYDOCK_API_BASE={self.gateway.origin}{API}\n")

    def tearDown(self):
        self.window.shot("end")
        self.window.close()
        self.gateway.close()
        self.home.remove()

    def blocks(self):
        return self.window.driver.find_elements(By.CSS_SELECTOR, "textarea.article-block-text")

    def block_texts(self):
        return [block.get_property("value") for block in self.blocks()]

    def saved_article(self):
        records = self.window.invoke("db_list_history", {"request": {}})
        record = next(record for record in records if record["id"] == "article-1")
        return ((record["snapshot"] or {}).get("finalContent") or {}).get("articleEditorContent", "")

    def test_typed_text_stays_as_typed(self):
        window, driver = self.window, self.window.driver
        self.assertNotIn("failed", window.invoke("db_upsert_history", {"record": article_record()}))
        window.seed_storage({"tessellarium_gateway_access_key": "loopback-key"})
        window.find(By.XPATH, "//*[contains(@class,'recent-entry')][contains(., '清单文章')]").click()
        eventually(lambda: self.block_texts()[:2] == ["## 为什么要写清单", "第一行"], 60)

        paragraph = self.blocks()[1]
        paragraph.click()
        paragraph.send_keys(Keys.END, Keys.ENTER)
        eventually(lambda: paragraph.get_property("value") == "第一行\n")
        paragraph.send_keys("第二行")
        eventually(lambda: paragraph.get_property("value") == "第一行\n第二行")
        self.assertEqual(driver.execute_script("return [arguments[0].selectionStart, arguments[0].value.length]", paragraph),
                         [7, 7])

        field = window.find(By.XPATH, "//*[contains(@class,'article-component-block')][@data-kind='data']"
                                      "//label[contains(., '标题')]/input")
        field.click()
        field.send_keys(Keys.END, " tools help")
        eventually(lambda: field.get_property("value") == "AI tools help")

        last = self.blocks()[-1]
        last.click()
        last.send_keys(Keys.END, Keys.ENTER, Keys.ENTER, "新的一段")
        eventually(lambda: last.get_property("value") == "最后一段正文。\n\n新的一段")
        window.shot("typed")
        window.find(By.CSS_SELECTOR, "input[aria-label='文章标题']").click()
        eventually(lambda: self.block_texts()[-2:] == ["最后一段正文。", "新的一段"])

        saved = eventually(lambda: self.saved_article() if "新的一段" in self.saved_article() else None, 30)
        self.assertIn("第一行\n第二行\n\n", saved)
        self.assertIn("<strong>AI tools help</strong>", saved)
        self.assertTrue(saved.endswith("最后一段正文。\n\n新的一段"), saved)


if __name__ == "__main__":
    unittest.main()

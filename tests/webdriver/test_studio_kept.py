"""The studio keeps a user's work in the real window: a late answer after
another creation was opened lands nowhere, a content-video outline touched
while it generates still takes its answer, a reopened poster creation shows
its last poster and asks the gateway for nothing, attachment chips come back
after "上一步" and after a restart, and an unreachable gateway at step 3 is
a message with a retry, never the article."""

import base64
import json
import unittest

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from stand_ins import HeldAnswers, RefusingPort, StandIn, json_answer, solid_png
from window_session import Home, Window, eventually

API = "/v1/tessellarium"
SKILLS = ("POST", f"{API}/api/skills/execute")
IMAGES = ("POST", f"{API}/images/generations")
PICTURE = solid_png(64, 36, (90, 140, 200))
PICTURE_ANSWER = lambda _: json_answer({"data": [{"b64_json": base64.b64encode(PICTURE).decode()}]})
ENTRY = "//*[contains(@class,'recent-entry')][contains(., '{}')]"


def skill_content(content):
    return json_answer({"result": {"choices": [{"message": {"content": content}}]}})


def creation(record_id, kind, title, step, snapshot):
    at = "2026-01-01T08:00:00.000Z"
    base = {"currentStep": step, "shortDramaSubStep": 1, "contentType": kind, "inputContent": title,
            "inputFiles": [], "inputImages": [], "inputAudios": [], "posterAspectRatio": "custom",
            "contentVideoAspectRatio": "9:16", "contentVideoAudioRole": "voiceover",
            "contentVideoGenerationMode": "split", "modelOverrides": {}, "finalContent": None}
    return {"recordKind": "creation", "recordType": kind, "status": "idle", "unread": False, "createdAt": at,
            "updatedAt": at, "id": record_id, "title": title, "snapshot": {**base, **snapshot}}


def article(record_id, title, style):
    outline = {"type": "article", "style": f"风格{style}",
               "thumbnail_card": {"index": 0, "type": "thumbnail", "content": f"{title}封面"}}
    return creation(record_id, "article", title, 3, {"outlineData": outline})


def article_copy(title, text):
    return skill_content(f"<title>{title}</title><abstract>概述</abstract><article>{text}</article>")


def image_prompt_answer(_):
    return skill_content(json.dumps({"prompt": "画面：封面"}))


class StudioKept(unittest.TestCase):
    def setUp(self):
        self.gateway = StandIn({IMAGES: PICTURE_ANSWER})
        self.home = Home()
        self.window = None
        self.held = HeldAnswers()

    def tearDown(self):
        self.held.release()
        if self.window:
            self.window.shot("end")
            self.window.close()
        self.gateway.close()
        self.home.remove()

    def open_window(self, name, gateway_origin=None):
        origin = gateway_origin or self.gateway.origin
        self.window = Window(self.home, name, settings=f"RELAYDOCK_API_BASE={origin}{API}\n")
        self.window.seed_storage({"tessellarium_gateway_access_key": "loopback-key"})
        return self.window

    def restart(self, name):
        """Closes the program and starts it again on the same data folder,
        once the first run has ended."""
        self.window.shot("before-restart")
        self.window.close()
        self.window = Window(self.home, name, settings=f"RELAYDOCK_API_BASE={self.gateway.origin}{API}\n")
        return self.window

    def stored(self, record_id):
        records = self.window.invoke("db_list_history", {"request": {}})
        return next((record for record in records if record["id"] == record_id), None)

    def active(self):
        return self.stored(self.window.invoke("db_get_active_history_id", {}))

    def values(self, css):
        return [element.get_property("value") for element in self.window.driver.find_elements(By.CSS_SELECTOR, css)]

    def block_texts(self):
        return self.values("textarea.article-block-text")

    def composer_chips(self):
        """The composer's chips whose picture has loaded."""
        return self.window.driver.execute_script(
            "return [...document.querySelectorAll('.composer-area .mention-chip')]"
            ".map((chip) => chip.querySelector('img')?.naturalWidth > 0 ? chip.innerText.trim() || 'image' : 'unloaded')")

    def test_late_answer_lands_nowhere(self):
        # The first article's copy is held; the second's is answered at once.
        def copywriting(body):
            request = json.loads(body)
            if request["skillId"] != "tessellarium.copywriting":
                return image_prompt_answer(body)
            if "风格第一篇" in json.dumps(request["params"], ensure_ascii=False):
                return self.held(body)
            return article_copy("第二篇的标题", "第二篇的第一段。\n\n第二篇的第二段。")
        self.gateway.routes[SKILLS] = copywriting
        window = self.open_window("late-answer")
        for record in (article("article-a", "第一篇文章", "第一篇"), article("article-b", "第二篇文章", "第二篇")):
            self.assertNotIn("failed", window.invoke("db_upsert_history", {"record": record}))
        window.driver.refresh()
        window.watch_calls()

        window.find(By.XPATH, ENTRY.format("第一篇文章")).click()
        eventually(lambda: self.held.count() == 1)
        window.text_shown("AI正在重新撰写文章正文...")
        window.shot("first-writing")
        window.find(By.XPATH, ENTRY.format("第二篇文章")).click()
        # Opening another creation while one generates asks first.
        confirm = eventually(lambda: window.driver.switch_to.alert)
        self.assertIn("停止", confirm.text)
        confirm.accept()
        eventually(lambda: self.block_texts() == ["第二篇的第一段。", "第二篇的第二段。"])

        eventually(lambda: "第二篇的第二段" in json.dumps(self.stored("article-b"), ensure_ascii=False), 30)
        self.held.answer(0, article_copy("迟到的标题", "迟到的正文"))
        # The late answer has left the gateway and reached the page, which has
        # settled since.
        eventually(lambda: self.held.sent(0))
        window.calls_settled()
        window.shot("second-after-late-answer")
        self.assertEqual(self.block_texts(), ["第二篇的第一段。", "第二篇的第二段。"])
        self.assertEqual(window.find(By.CSS_SELECTOR, "input[aria-label='文章标题']").get_property("value"), "第二篇的标题")
        for record_id in ("article-a", "article-b"):
            self.assertNotIn("迟到", json.dumps(self.stored(record_id), ensure_ascii=False))

        # The desktop has no server for a block's AI rewrite: it fails as a
        # message and the block stays as it was.
        paragraph = window.driver.find_elements(By.CSS_SELECTOR, "textarea.article-block-text")[1]
        paragraph.click()
        paragraph.send_keys(Keys.END, Keys.SHIFT, Keys.ARROW_LEFT, Keys.ARROW_LEFT, Keys.SHIFT)
        window.driver.find_elements(By.XPATH, "//*[@title='AI 改写这一块']")[1].click()
        overlay = window.find(By.CSS_SELECTOR, "[role='group'][aria-label='改写选中文字']")
        overlay.find_element(By.TAG_NAME, "textarea").send_keys("换个说法")
        overlay.find_element(By.XPATH, ".//button[contains(., '确定修改')]").click()
        alert = eventually(lambda: window.driver.switch_to.alert)
        self.assertEqual(alert.text, "AI 局部修改失败，请稍后重试")
        alert.accept()
        self.assertEqual(self.block_texts(), ["第二篇的第一段。", "第二篇的第二段。"])

    def test_video_outline_touched_while_generating_takes_the_answer(self):
        self.gateway.routes[SKILLS] = self.held
        window = self.open_window("video-outline")
        window.button("视频生成").click()
        composer = window.find(By.CSS_SELECTOR, "[role='textbox'][aria-label*='输入你想生成的视频主题']")
        composer.click()
        composer.send_keys("口播：三分钟学会手冲咖啡", Keys.ENTER)
        window.text_shown("AI 正在理解你的主题，拆解视频结构、台词节奏和分镜画面")
        eventually(lambda: self.held.count() == 1)
        self.assertEqual(self.held.waiting[0]["body"]["skillId"], "tessellarium.outline.content_video")

        # A user's clicks on the outline while it generates.
        for name in ("加长", "缩短", "添加视频分镜"):
            for button in window.driver.find_elements(By.XPATH, f"//button[contains(., '{name}') or @aria-label='{name}']"):
                try:
                    button.click()
                except WebDriverException:
                    pass
        window.shot("touched-while-generating")
        scenes = [{"dialogue": line, "duration": "7"} for line in ("先磨豆子", "再注水闷蒸")]
        self.held.answer(0, skill_content(json.dumps({"style_card": "温暖的女声", "scenes": scenes})))

        window.text_shown("每张卡片对应一段视频：修改台词、画面动画、时长和分镜图")
        second = window.find(By.CSS_SELECTOR, "textarea[aria-label='分镜 2 文案']")
        self.assertEqual(second.get_property("value"), "台词字幕：再注水闷蒸")
        spans = [span.text for span in window.driver.find_elements(By.CSS_SELECTOR, ".scene-duration span")]
        self.assertEqual(spans, ["7s", "7s"])
        self.assertTrue(window.button("添加视频分镜").is_enabled())
        self.assertNotIn("生成中...", window.driver.find_element(By.TAG_NAME, "body").text)
        eventually(lambda: (self.active()["snapshot"]["outlineData"].get("outline_status") == "completed"
                            and len(self.active()["snapshot"]["outlineData"]["scenes"]) == 2), 30)
        window.shot("outline-answered")

    def test_reopened_poster_sends_nothing(self):
        plans = [
            {"message": "夏日清爽风格，主视觉是融化的冰淇淋。", "image_prompt": "melting ice cream",
             "aspect_ratio": "3:4", "poster_meta": {"style": "清新插画", "mood": "欢快"}},
            {"message": "已把背景换成海蓝色。", "image_prompt": "melting ice cream on ocean blue",
             "aspect_ratio": "3:4", "poster_meta": {"style": "清新插画", "mood": "清凉"}},
        ]
        posters = [solid_png(300, 400, (255, 176, 120)), solid_png(300, 400, (70, 140, 220))]
        chats = lambda: self.gateway.paths("POST").count("/chat")
        drawings = lambda: self.gateway.paths("POST").count(IMAGES[1])
        self.gateway.routes.update({
            ("POST", "/chat"): lambda _: json_answer(
                {"choices": [{"message": {"content": json.dumps(plans[min(chats(), 2) - 1])}}]}),
            IMAGES: lambda _: json_answer({"data": [{"url": f"{self.gateway.origin}/poster-{drawings()}.png"}]}),
            ("GET", "/poster-1.png"): lambda _: (200, "image/png", posters[0]),
            ("GET", "/poster-2.png"): lambda _: (200, "image/png", posters[1]),
        })
        window = self.open_window("poster-reopen")
        window.button("海报创作").click()
        idea = window.find(By.CSS_SELECTOR, "[role='textbox'][aria-label*='描述你的海报用途']")
        idea.send_keys("做一张夏日冰淇淋促销海报，8折优惠", Keys.ENTER)
        window.text_shown(plans[0]["message"])
        composer = window.find(By.CSS_SELECTOR, "textarea[placeholder*='描述你想要的海报']")
        eventually(lambda: composer.is_enabled() and drawings() == 1)
        composer.send_keys("背景换成海蓝色", Keys.ENTER)
        window.text_shown(plans[1]["message"])
        eventually(lambda: window.driver.execute_script(
            "const images = document.querySelectorAll('.poster-image img');"
            "return images.length === 2 && images[1].naturalWidth === 300"))
        self.assertEqual((chats(), drawings()), (2, 2))
        # The session's end stops the program soon after it asks the page to
        # save, sooner than a user's close would: the restart waits for the
        # store to hold the last poster and to name its record active.
        eventually(lambda: "/poster-2.png" in json.dumps(self.active() or {}), 30)

        def shows_saved_poster(window):
            window.text_shown(plans[1]["message"])
            eventually(lambda: window.driver.execute_script(
                "const images = [...document.querySelectorAll('.poster-image img')];"
                "return images.length === 1 && images[0].naturalWidth === 300"
                " && new URL(images[0].src).pathname === '/poster-2.png'"))
            texts = [bubble.text for bubble in window.driver.find_elements(By.CSS_SELECTOR, ".poster-bubble .poster-text")]
            self.assertEqual(texts, ["背景换成海蓝色", plans[1]["message"]])
            window.calls_settled()
            self.assertEqual((chats(), drawings()), (2, 2))

        window = self.restart("poster-restarted")
        shows_saved_poster(window)
        window.shot("restarted")
        window.button("海报创作").click()
        window.find(By.CSS_SELECTOR, "[role='textbox'][aria-label*='描述你的海报用途']")
        window.find(By.XPATH, ENTRY.format("夏日冰淇淋")).click()
        shows_saved_poster(window)
        window.shot("reopened")

    def test_attachment_chips_come_back(self):
        self.gateway.routes.update({
            SKILLS: self.held,
            ("GET", "/ref.png"): lambda _: (200, "image/png", PICTURE),
        })
        window = self.open_window("attachments")
        composer = window.find(By.CSS_SELECTOR, "[role='textbox'][aria-label*='小红书图文主题']")
        window.button("添加链接").click()
        link = window.find(By.CSS_SELECTOR, "input[aria-label^='输入文件或网页链接']")
        link.send_keys(f"{self.gateway.origin}/ref.png", Keys.ENTER)
        eventually(lambda: self.composer_chips() == ["@图片1"])
        composer.click()
        composer.send_keys(Keys.END, "秋日穿搭灵感")
        composer.send_keys(Keys.ENTER)
        eventually(lambda: self.held.count() == 1)
        outline = {"style": "warm", "pages": [{"title": title, "visual_concept": f"{title}的画面"}
                                              for title in ("秋日穿搭封面", "三件基础款", "关注我")]}
        self.held.answer(0, skill_content(json.dumps({"outline": outline})))
        window.find(By.XPATH, "//textarea[contains(., '三件基础款')] | //*[contains(text(), '三件基础款')]")
        window.shot("outline")

        window.button("上一步").click()
        eventually(lambda: self.composer_chips() == ["@图片1"])
        window.shot("back-at-step-1")
        eventually(lambda: self.active()["snapshot"]["currentStep"] == 1, 30)

        window = self.restart("attachments-restarted")
        eventually(lambda: self.composer_chips() == ["@图片1"])
        self.assertIn("秋日穿搭灵感", window.find(By.CSS_SELECTOR, ".composer-area").text)
        window.shot("restarted")

    def test_unreachable_gateway_is_a_message_with_retry(self):
        down = RefusingPort()
        self.addCleanup(down.close)
        window = self.open_window("gateway-down", gateway_origin=down.origin)
        self.assertNotIn("failed", window.invoke("db_upsert_history", {"record": article("article-c", "断网文章", "断网")}))
        window.driver.refresh()
        window.find(By.XPATH, ENTRY.format("断网文章")).click()
        title = window.find(By.CSS_SELECTOR, "input[aria-label='文章标题']")
        publish, download = window.button("去发布"), window.button("一键下载")

        def failed_state_shown():
            failure = window.driver.find_element(By.CSS_SELECTOR, ".copy-error[role='alert']")
            self.assertIn("network_error", failure.text)
            self.assertTrue(failure.find_element(By.XPATH, ".//button[contains(., '重试')]").is_displayed())
            self.assertTrue(all(text == "" for text in self.block_texts()), self.block_texts())
            self.assertFalse(publish.is_enabled())
            self.assertFalse(download.is_enabled())
            # What the user edits and publishes holds no failure; a failed item keeps it as its state.
            content = dict(self.stored("article-c")["snapshot"].get("finalContent") or {}, mediaItems=None)
            self.assertNotRegex(json.dumps(content, ensure_ascii=False), r"network_error|error sending")
            return True

        eventually(failed_state_shown)
        self.assertEqual(title.get_property("value"), "")
        window.shot("failed")
        title.send_keys("自己写的标题")
        window.find(By.CSS_SELECTOR, ".copy-error[role='alert'] button").click()
        eventually(failed_state_shown)
        self.assertEqual(title.get_property("value"), "自己写的标题")
        window.shot("failed-again")


if __name__ == "__main__":
    unittest.main()

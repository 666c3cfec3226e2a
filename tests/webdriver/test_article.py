"""An article in the real window: its pictures drawn by a loopback gateway, a
theme chosen, the styled copy read back from the X clipboard as another
program pastes it, and the article published with its pictures uploaded."""

import base64
import json
import re
import subprocess
import unittest
from html.parser import HTMLParser

from selenium.webdriver.common.by import By

from stand_ins import StandIn, json_answer, solid_png
from window_session import OUT, Home, Window, eventually

API = "/v1/tessellarium"
PUBLISH_PORT = 8000
PICTURE = solid_png(320, 180, (70, 130, 180))
ARTICLE = "\n".join([
    "## 为什么要写清单", "", "清单让复杂的事情变得可以检查。第一段正文。", "", "{{TS_IMG_1}}", "",
    "> 好的清单短而准。", "", "- 写下步骤", "- 逐项核对", "", "最后一段正文。"])
TEMPLATE = "curl -X POST 'https://hooks.example/run' --data-raw '{\"publishData\": {{publish_data}}}'"


def article_record():
    at = "2026-01-01T08:00:00.000Z"
    snapshot = {
        "currentStep": 3, "shortDramaSubStep": 1, "inputContent": "清单文章", "contentType": "article",
        "inputFiles": [], "inputImages": [], "inputAudios": [], "posterAspectRatio": "custom",
        "contentVideoAspectRatio": "9:16", "contentVideoAudioRole": "voiceover",
        "contentVideoGenerationMode": "split", "modelOverrides": {}, "finalContent": None,
        "outlineData": {
            "type": "article", "style": "简洁",
            "thumbnail_card": {"index": 0, "type": "thumbnail", "content": "清单封面"},
            "illustrations": [{"index": 1, "marker": "{{TS_IMG_1}}", "type": "framework", "content": "清单流程图"}],
        },
    }
    return {"recordKind": "creation", "recordType": "article", "status": "idle", "unread": False, "createdAt": at,
            "updatedAt": at, "id": "article-1", "title": "清单文章", "snapshot": snapshot}


def skill_answer(body):
    request = json.loads(body)
    if request["skillId"] == "tessellarium.copywriting":
        content = f"<title>清单的力量</title><abstract>一篇讲清单的文章</abstract><article>{ARTICLE}</article>"
    else:
        content = json.dumps({"prompt": "画面：" + ((request["params"].get("content") or {}).get("content") or "场景")})
    return json_answer({"result": {"choices": [{"message": {"content": content}}]}})


class Elements(HTMLParser):
    """The copied article's elements: (tag, attributes) in document order."""

    def __init__(self):
        super().__init__()
        self.elements = []
        self.inside = 0

    def handle_starttag(self, tag, attrs):
        if tag == "article":
            self.inside += 1
        if self.inside:
            self.elements.append((tag, dict(attrs)))

    def handle_endtag(self, tag):
        if tag == "article":
            self.inside -= 1


def clipboard(kind):
    return subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", kind], capture_output=True, check=True,
                          timeout=10).stdout.decode()


class Article(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.gateway = StandIn({})
        self.service = StandIn({("POST", "/api/publish"): lambda _: json_answer({"status": "success"})},
                               port=PUBLISH_PORT, cors=True)
        self.window = None
        uploads = []

        def presign(body):
            uploads.append(json.loads(body))
            number = len(uploads)
            self.gateway.routes[("PUT", f"/bucket/{number}")] = lambda _: (200, "text/plain", b"")
            return json_answer({"uploadUrl": f"{self.gateway.origin}/bucket/{number}", "fileId": f"f{number}",
                                "publicUrl": f"https://cdn.example/{number}.png"})

        self.gateway.routes.update({
            ("POST", f"{API}/api/skills/execute"): skill_answer,
            ("POST", f"{API}/images/generations"): lambda _: json_answer(
                {"data": [{"b64_json": base64.b64encode(PICTURE).decode()}]}),
            ("POST", f"{API}/api/uploads/presign"): presign,
            ("POST", f"{API}/api/uploads/complete"): lambda body: json_answer(
                {"publicUrl": f"https://cdn.example/{json.loads(body)['fileId'][1:]}.png"}),
        })

    def tearDown(self):
        if self.window:
            self.window.shot("end")
            self.window.close()
        self.service.close()
        self.gateway.close()
        self.home.remove()

    def test_themed_copy_and_publish(self):
        self.window = window = Window(self.home, "article",
                                      settings=f"RELAYDOCK_API_BASE={self.gateway.origin}{API}\n")
        driver = window.driver
        self.assertNotIn("failed", window.invoke("db_upsert_history", {"record": article_record()}))
        window.seed_storage({"tessellarium_gateway_access_key": "loopback-key"})
        window.find(By.XPATH, "//*[contains(@class,'recent-entry')][contains(., '清单文章')]").click()
        eventually(lambda: driver.find_element(By.CSS_SELECTOR, "[data-testid='illustration-1']")
                   .get_attribute("data-status") == "completed", 120)
        preview = window.find(By.CSS_SELECTOR, "article.ts-article-content")
        eventually(lambda: preview.find_element(By.CSS_SELECTOR, "img[alt='正文插图 1']").get_property("naturalWidth") == 320)

        window.find(By.CSS_SELECTOR, ".article-theme-picker > button").click()
        window.find(By.XPATH, "//*[@role='menuitemradio'][normalize-space(.)='公众号绿']").click()
        eventually(lambda: driver.execute_script(
            "return getComputedStyle(arguments[0].querySelector('h2')).backgroundColor", preview) == "rgb(7, 193, 96)")
        window.shot("wechat-green")

        window.find(By.XPATH, "//button[normalize-space(.)='复制']").click()
        window.button("已复制")
        targets = clipboard("TARGETS").split()
        self.assertIn("text/html", targets)
        html = clipboard("text/html")
        (OUT / "article-copied.html").write_text(html)
        text = clipboard("UTF8_STRING")
        # Pasted elsewhere, every element carries its look with it.
        parser = Elements()
        parser.feed(html)
        self.assertTrue(parser.elements, html[:400])
        self.assertEqual([tag for tag, attributes in parser.elements if not attributes.get("style")], [])
        h2_style = next(attributes["style"] for tag, attributes in parser.elements if tag == "h2")
        # WebKit writes the copy as it draws it: each element with its computed style.
        self.assertRegex(h2_style, r"background(-color)?:[^;]*rgb\(7, 193, 96\)")
        [picture] = [attributes for tag, attributes in parser.elements if tag == "img"]
        self.assertEqual(picture.get("alt"), "正文插图 1")
        # Pasted elsewhere, the picture loads from the copy itself: the gateway
        # sent it as base64, so no web address of it is known.
        source = picture.get("src", "")
        self.assertTrue(source.startswith("data:image/png;base64,"), source[:80])
        self.assertEqual(base64.b64decode(source.split(",", 1)[1]), PICTURE)
        self.assertIn("清单让复杂的事情变得可以检查。", text)
        self.assertNotIn("<h2", text)

        window.button("去发布").click()
        window.text_shown("一键分发与发布")
        window.find(By.XPATH, "//button[@role='radio'][contains(., '微信公众号')]").click()
        window.find(By.CSS_SELECTOR, ".publish-step textarea").send_keys(TEMPLATE)
        window.button("确认发布").click()
        uploaded = eventually(lambda: re.search(r"已上传 (\d+) 个资源到 R2，并成功推送！", driver.find_element(By.TAG_NAME, "body").text), 60)
        window.shot("published")

        [sent] = self.service.bodies("/api/publish")
        data = json.loads(re.fullmatch(r"curl -X POST 'https://hooks.example/run' --data-raw '(.*)'", sent["curl_command"],
                                       re.S)[1])
        publish = data["publishData"]
        self.assertEqual((publish["platform"], publish["contentType"]), ("wechat", "article"))
        article = json.loads(publish["content"])["articleContent"]
        # The pictures travel by their public addresses, none by the window's own.
        self.assertRegex(article, r'<img src="https://cdn\.example/\d\.png" alt="正文插图 1"')
        self.assertNotRegex(article, r"asset:|tessellarium:|127\.0\.0\.1")
        puts = [body for method, path, body in self.gateway.requests if method == "PUT"]
        self.assertEqual(len(puts), int(uploaded[1]))
        self.assertIn(PICTURE, puts)


if __name__ == "__main__":
    unittest.main()

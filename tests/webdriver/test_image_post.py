"""An image post in the real window, from the idea to four drawn pages and a
publish: the outline, the images and the copy come from a loopback gateway,
which also takes the uploads; the publishing service stands at its shipped
loopback address."""

import base64
import json
import re
import threading
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from stand_ins import StandIn, json_answer, solid_png
from window_session import Home, Window, eventually

API = "/v1/tessellarium"
PUBLISH_PORT = 8000
PAGE_PNG = solid_png(300, 400, (214, 160, 110))
TITLES = ["秋日穿搭封面", "三件基础款", "配色公式", "关注我"]
TEMPLATE = "curl -X POST 'https://hooks.example/run' --data-raw '{\"publishData\": {{publish_data}}}'"


def skill_answer(body):
    request = json.loads(body)
    skill = request["skillId"]
    if skill == "tessellarium.outline.image":
        outline = {"style": "warm", "pages": [{"title": title, "visual_concept": f"{title}的画面"} for title in TITLES]}
        content = f"大纲如下：\n```json\n{json.dumps({'outline': outline}, ensure_ascii=False)}\n```"
    elif skill == "tessellarium.copywriting":
        content = "<title>秋日就穿这三件</title><content>#秋日穿搭\n**米色风衣**配白衬衫</content>"
    else:
        content = json.dumps({"prompt": "画面：" + (request["params"].get("page") or {}).get("title", "场景")})
    return json_answer({"result": {"choices": [{"message": {"content": content}}]}})


class ImagePost(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.gateway = StandIn({})
        self.service = StandIn({("POST", "/api/publish"): lambda _: json_answer({"status": "success"})},
                               port=PUBLISH_PORT, cors=True)
        self.window = None
        self.drawn = threading.Event()
        uploads = []

        def presign(body):
            uploads.append(json.loads(body))
            number = len(uploads)
            return json_answer({"uploadUrl": f"{self.gateway.origin}/bucket/{number}", "fileId": f"f{number}",
                                "publicUrl": f"https://cdn.example/{number}.png"})

        self.gateway.routes.update({
            ("POST", f"{API}/api/skills/execute"): skill_answer,
            ("POST", f"{API}/images/generations"): self.held_image,
            ("POST", f"{API}/api/uploads/presign"): presign,
            ("POST", f"{API}/api/uploads/complete"): lambda body: json_answer(
                {"publicUrl": f"https://cdn.example/{json.loads(body)['fileId'][1:]}.png"}),
            **{("PUT", f"/bucket/{n}"): lambda _: (200, "text/plain", b"") for n in range(1, 5)},
        })

    def held_image(self, _):
        # Held until the test has seen the window while the pages are drawn.
        self.drawn.wait(60)
        return json_answer({"data": [{"b64_json": base64.b64encode(PAGE_PNG).decode()}]})

    def tearDown(self):
        self.drawn.set()
        if self.window:
            self.window.shot("end")
            self.window.close()
        self.service.close()
        self.gateway.close()
        self.home.remove()

    def test_idea_to_four_images_and_publish(self):
        self.window = window = Window(self.home, "image-post",
                                      settings=f"RELAYDOCK_API_BASE={self.gateway.origin}{API}\n")
        window.seed_storage({"tessellarium_gateway_access_key": "loopback-key"})
        driver = window.driver
        composer = window.find(By.CSS_SELECTOR, "[role='textbox'][aria-label*='小红书图文主题']")
        composer.send_keys("秋日穿搭：三件基础款就够了", Keys.ENTER)

        window.text_shown("调整整体风格和页面顺序，修改文案，打造完美图文", 60)
        eventually(lambda: any("标题：配色公式" in area.get_attribute("value")
                               for area in driver.find_elements(By.TAG_NAME, "textarea")))
        window.shot("outline")
        window.button("下一步").click()

        # While the pages are drawn the header's line says so, with a stop.
        eventually(lambda: driver.find_elements(By.CSS_SELECTOR, ".result-card[data-status='generating']"), 30)
        header = driver.find_element(By.CSS_SELECTOR, ".results-head").text
        self.assertIn("创作完成", header)
        self.assertIn("AI 正在为您生成内容", header)
        self.assertIn("停止生成", header)
        self.assertNotIn("重新撰写", header)
        window.shot("generating")
        self.drawn.set()

        eventually(lambda: len(driver.find_elements(By.CSS_SELECTOR, ".result-card[data-status='completed']")) == 4, 120)
        eventually(lambda: "恭喜！你的图文已生成完毕，共 4 个片段" in driver.find_element(By.CSS_SELECTOR, ".results-head").text)
        self.assertNotIn("停止生成", driver.find_element(By.CSS_SELECTOR, ".results-head").text)
        eventually(lambda: driver.execute_script(
            "return [...document.querySelectorAll('.result-card img')].filter((image) => image.naturalWidth === 300).length") == 4)
        eventually(lambda: driver.find_element(By.CSS_SELECTOR, "textarea[aria-label='正文']")
                   .get_attribute("value") == "#秋日穿搭\n米色风衣配白衬衫")
        window.shot("results")

        window.button("去发布").click()
        window.text_shown("一键分发与发布")
        window.find(By.XPATH, "//button[@role='radio'][contains(., '小红书')]").click()
        template = window.find(By.CSS_SELECTOR, ".publish-step textarea")
        template.send_keys(TEMPLATE)
        window.button("确认发布").click()
        window.text_shown("已上传 4 个资源到 R2，并成功推送！", 60)
        window.shot("published")

        puts = [body for method, path, body in self.gateway.requests if method == "PUT"]
        self.assertEqual(puts, [PAGE_PNG] * 4)
        [sent] = self.service.bodies("/api/publish")
        data = json.loads(re.fullmatch(r"curl -X POST 'https://hooks.example/run' --data-raw '(.*)'", sent["curl_command"],
                                       re.S)[1])
        publish = data["publishData"]
        self.assertEqual((publish["platform"], publish["contentType"]), ("xiaohongshu", "image"))
        content = json.loads(publish["content"])
        self.assertEqual(sorted(item["url"] for item in content["mediaItems"]),
                         [f"https://cdn.example/{n}.png" for n in range(1, 5)])
        self.assertEqual(content["articleTitle"], "秋日就穿这三件")


if __name__ == "__main__":
    unittest.main()

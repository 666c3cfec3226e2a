"""Downloads in the real window: a local file opens with the system's
program for it, a web address goes to the system browser, and what the page
saves through a download link lands in the download folder under a name no
file there has. The recording opener shows what the window handed over."""

import base64
import json
import subprocess
import unittest
from pathlib import Path
from urllib.parse import quote

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from stand_ins import StandIn, json_answer, page, solid_png
from window_session import Home, Window, eventually

API = "/v1/tessellarium"
POSTER = solid_png(300, 400, (255, 176, 120))
PLAN = {"message": "夏日清爽风格，主视觉是融化的冰淇淋。", "image_prompt": "melting ice cream, summer sale poster",
        "aspect_ratio": "3:4", "poster_meta": {"style": "清新插画", "mood": "欢快"}}
PAGE_PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAMAAAAECAIAAADETxJQAAAAF0lEQVR42mP4z8DwHwkzMDIwMqDzGBgAgW4H/WYwxHwAAAAASUVORK5CYII=")
PAGES = ["秋日穿搭封面", "三件基础款", "配色公式", "关注我"]


def image_post_record():
    pages = [{"index": n, "type": kind, "title": title, "content": f"标题：{title}"}
             for n, (kind, title) in enumerate(zip(["cover", "content", "content", "ending"], PAGES))]
    snapshot = {
        "currentStep": 3, "shortDramaSubStep": 1, "contentType": "image", "inputContent": "秋日穿搭",
        "inputFiles": [], "inputImages": [], "inputAudios": [], "posterAspectRatio": "custom",
        "contentVideoAspectRatio": "9:16", "contentVideoAudioRole": "voiceover",
        "contentVideoGenerationMode": "split", "modelOverrides": {}, "finalContent": None,
        "outlineData": {"type": "image", "style": "warm", "pages": pages},
    }
    at = "2026-01-01T08:00:00.000Z"
    return {"recordKind": "creation", "recordType": "image", "status": "idle", "unread": False, "createdAt": at,
            "updatedAt": at, "id": "image-1", "title": "秋日穿搭", "snapshot": snapshot}


def skill_answer(body):
    request = json.loads(body)
    if request["skillId"] == "tessellarium.copywriting":
        content = "<title>秋日就穿这三件</title><content>#秋日穿搭\n**米色风衣**配白衬衫</content>"
    else:
        content = json.dumps({"prompt": "画面：" + (request["params"].get("page") or {}).get("title", "场景")})
    return json_answer({"result": {"choices": [{"message": {"content": content}}]}})


class Downloads(unittest.TestCase):
    def setUp(self):
        self.gateway = StandIn({})
        self.home = Home()
        self.window = None

    def tearDown(self):
        if self.window:
            self.window.shot("end")
            self.window.close()
        self.gateway.close()
        self.home.remove()

    def open_window(self, name):
        settings = f"RELAYDOCK_API_BASE={self.gateway.origin}{API}\n"
        self.window = Window(self.home, name, settings=settings)
        return self.window

    def saved(self):
        return sorted(path.name for path in self.home.downloads.iterdir())

    def data_folder(self):
        return self.home.root / "data" / "app.tessellarium.desktop"

    def test_poster_answered_by_url_goes_to_the_browser(self):
        self.gateway.routes.update({
            ("POST", "/chat"): lambda _: json_answer({"choices": [{"message": {"content": json.dumps(PLAN)}}]}),
            ("POST", f"{API}/images/generations"):
                lambda _: json_answer({"data": [{"url": f"{self.gateway.origin}/poster-1.png"}]}),
            ("GET", "/poster-1.png"): lambda _: (200, "image/png", POSTER),
        })
        window = self.open_window("poster-save")
        window.seed_storage({"tessellarium_gateway_access_key": "loopback-key"})
        window.button("海报创作").click()
        idea = window.find(By.CSS_SELECTOR, "[role='textbox'][aria-label*='描述你的海报用途']")
        idea.send_keys("做一张夏日冰淇淋促销海报，8折优惠", Keys.ENTER)
        window.text_shown(PLAN["message"])
        eventually(lambda: window.driver.execute_script(
            "return document.querySelector('.poster-image img')?.naturalWidth === 300"))
        save = window.find(By.CSS_SELECTOR, "button.poster-save")
        save.click()

        # open_file declines a web address; the page's new window is the
        # system browser's, though the page asked for it after a bridge call.
        poster = f"{self.gateway.origin}/poster-1.png"
        eventually(lambda: self.home.opened() == [poster])
        window.text_shown("已保存！")
        window.shot("handed-over")
        self.assertEqual(self.saved(), [])

    def test_image_post_download_all(self):
        self.gateway.routes.update({
            ("POST", f"{API}/api/skills/execute"): skill_answer,
            ("POST", f"{API}/images/generations"):
                lambda _: json_answer({"data": [{"b64_json": base64.b64encode(PAGE_PNG).decode()}]}),
        })
        window = self.open_window("download-all")
        self.assertNotIn("failed", window.invoke("db_upsert_history", {"record": image_post_record()}))
        window.seed_storage({"tessellarium_gateway_access_key": "loopback-key"})
        window.find(By.XPATH, "//*[contains(@class,'recent-entry')][contains(., '秋日穿搭')]").click()
        eventually(lambda: len(window.driver.find_elements(By.CSS_SELECTOR, ".result-card[data-status='completed']")) == 4, 120)
        window.button("一键下载").click()
        # Each page's cached file opens with the system (each opener runs on
        # its own, so they record in any order); the copy is saved as
        # Markdown under its title.
        markdown = "秋日就穿这三件.md"
        eventually(lambda: self.saved() == [markdown] and len(self.home.opened()) == 4, 60)
        pages = self.home.opened()
        for page_file in pages:
            self.assertTrue(page_file.startswith(str(self.data_folder())), page_file)
            self.assertEqual(Path(page_file).read_bytes(), PAGE_PNG)
        self.assertEqual(len(set(pages)), 4)
        self.assertIn("米色风衣", (self.home.downloads / markdown).read_text())
        window.shot("handed-over")

        # A second download opens the same files and keeps the first copy.
        window.button("一键下载").click()
        eventually(lambda: len(self.saved()) == 2 and len(self.home.opened()) == 8, 60)
        self.assertEqual(sorted(self.home.opened()[4:]), sorted(pages))
        self.assertEqual(self.saved(), ["秋日就穿这三件 (1).md", markdown])

    def test_storyboard_picture_is_saved(self):
        # A picture drawn earlier, in the program's cache.
        uploads = self.data_folder() / "uploads"
        uploads.mkdir(parents=True)
        (uploads / "frame.png").write_bytes(PAGE_PNG)
        cached = f"asset://localhost/{quote(str(uploads / 'frame.png'), safe='')}"
        outline = {"type": "content_video", "style": "温暖", "aspect_ratio": "9:16", "outline_status": "completed",
                   "scenes": [{"index": 1, "type": "scene", "content": "先磨豆子", "duration": 7,
                               "image_url": cached, "image_path": str(uploads / "frame.png")}]}
        snapshot = {**image_post_record()["snapshot"], "currentStep": 2, "contentType": "content_video",
                    "inputContent": "手冲咖啡", "outlineData": outline}
        record = {**image_post_record(), "id": "video-1", "recordType": "content_video", "title": "手冲咖啡",
                  "snapshot": snapshot}
        window = self.open_window("storyboard-save")
        self.assertNotIn("failed", window.invoke("db_upsert_history", {"record": record}))
        window.driver.refresh()
        window.find(By.XPATH, "//*[contains(@class,'recent-entry')][contains(., '手冲咖啡')]").click()
        picture = window.find(By.CSS_SELECTOR, "[data-testid='scene-1'] .entry-image")
        # A picture that failed to load stays failed: say so at once, with
        # what the page is answered for its address now.
        shown = eventually(lambda: "failed" if picture.find_elements(By.CSS_SELECTOR, ".outline-error")
                           else picture.find_element(By.TAG_NAME, "img").get_property("naturalWidth") == 3)
        if shown == "failed":
            answer = window.driver.execute_async_script(
                "const done = arguments[1]; fetch(arguments[0]).then("
                "(r) => r.arrayBuffer().then((body) => done(`${r.status} ${r.headers.get('content-type')} ${body.byteLength} bytes`)),"
                " (error) => done(String(error)));", cached)
            self.fail(f"the picture did not load; a fetch of its address answers {answer}; the file holds {len(PAGE_PNG)} bytes")
        picture.find_element(By.XPATH, ".//button[@title='下载']").click()

        # The page fetches the picture and saves it through a link, under its
        # own name for a storyboard's picture.
        eventually(lambda: self.saved() == ["视频分镜_1.jpg"])
        eventually(lambda: (self.home.downloads / "视频分镜_1.jpg").read_bytes() == PAGE_PNG)
        window.shot("saved")
        self.assertEqual(self.home.opened(), [])

    def test_downloaded_video_opens_with_the_system(self):
        clip = self.home.root / "clip.mp4"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=10", "-t", "1",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", str(clip)], check=True)
        video = {"@context": "https://schema.org", "@type": "VideoObject", "name": "环回测试视频",
                 "description": "一段一秒钟的测试片段", "duration": "PT1S",
                 "contentUrl": f"{self.gateway.origin}/clip.mp4", "uploadDate": "2024-01-01"}
        self.gateway.routes.update({
            ("GET", "/watch.html"): lambda _: (200, "text/html; charset=utf-8",
                f'<html><head><title>x</title><script type="application/ld+json">{json.dumps(video)}</script></head></html>'.encode()),
            ("GET", "/clip.mp4"): lambda _: (200, "video/mp4", clip.read_bytes()),
        })
        window = self.open_window("video-save")
        window.button("视频解析").click()
        window.find(By.CSS_SELECTOR, "textarea, input[placeholder*='粘贴视频链接']").send_keys(f"看这个 {self.gateway.origin}/watch.html 好看")
        window.find(By.XPATH, "//button[normalize-space(.)='解析']").click()
        window.text_shown("环回测试视频", 120)
        window.button("下载到本地").click()
        window.button("打开本地文件", 240).click()

        opened = eventually(self.home.opened, 120)
        self.assertEqual(len(opened), 1)
        self.assertTrue(opened[0].startswith(str(self.data_folder())) and opened[0].endswith(".mp4"), opened)
        self.assertEqual(Path(opened[0]).read_bytes()[4:8], b"ftyp")
        window.shot("opened")
        self.assertEqual(self.saved(), [])


if __name__ == "__main__":
    unittest.main()

"""The video tools in the real window: a pasted share text is parsed by the
bundled yt-dlp against a loopback site, its thumbnail shows through the
program's own asset route, the downloaded clip goes to the system opener on
request, and "发送到视频生成" carries the video to step 1 of a video creation."""

import json
import subprocess
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from stand_ins import StandIn
from window_session import Home, Window, eventually


class VideoTools(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        clip, thumb = self.home.root / "clip.mp4", self.home.root / "thumb.png"
        ffmpeg = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=10"]
        subprocess.run(ffmpeg + ["-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", str(clip)], check=True)
        subprocess.run(ffmpeg + ["-frames:v", "1", str(thumb)], check=True)
        self.site = StandIn({})
        video = {"@context": "https://schema.org", "@type": "VideoObject", "name": "环回测试视频",
                 "description": "一段一秒钟的测试片段<script>", "duration": "PT1S",
                 "thumbnailUrl": f"{self.site.origin}/thumb.png", "contentUrl": f"{self.site.origin}/clip.mp4",
                 "uploadDate": "2024-01-01"}
        self.site.routes.update({
            ("GET", "/watch.html"): lambda _: (200, "text/html; charset=utf-8",
                f'<html><head><title>x</title><script type="application/ld+json">{json.dumps(video)}</script></head></html>'.encode()),
            ("GET", "/clip.mp4"): lambda _: (200, "video/mp4", clip.read_bytes()),
            ("GET", "/thumb.png"): lambda _: (200, "image/png", thumb.read_bytes()),
        })
        self.window = Window(self.home, "video-tools")

    def tearDown(self):
        self.window.shot("end")
        self.window.close()
        self.site.close()
        self.home.remove()

    def test_share_text_to_video_creation(self):
        window, driver = self.window, self.window.driver
        link = f"{self.site.origin}/watch.html"
        window.button("视频解析").click()
        window.find(By.CSS_SELECTOR, "textarea, input[placeholder*='粘贴视频链接']").send_keys(
            f"【环回测试视频】 {link}， 复制此链接，打开看看")
        window.text_shown(f"没有匹配到这个平台的 Cookie，公开视频仍可能可解析。 · {link}")
        window.find(By.XPATH, "//button[normalize-space(.)='解析']").click()

        card = window.find(By.CSS_SELECTOR, "article.video-card", 120)
        eventually(lambda: card.find_element(By.TAG_NAME, "h2").text == "环回测试视频", 120)
        self.assertEqual(driver.execute_script("return arguments[0].querySelector('.video-description').textContent", card),
                         "一段一秒钟的测试片段<script>")
        self.assertEqual(card.find_elements(By.TAG_NAME, "script"), [])
        # The stored thumbnail is shown through the program's asset route.
        eventually(lambda: driver.execute_script(
            "const image = arguments[0].querySelector('img'); return image?.complete && image.naturalWidth === 320", card))
        window.shot("parsed")

        window.button("下载到本地").click()
        window.button("打开本地文件", 120).click()
        folder = self.home.root / "data" / "app.tessellarium.desktop" / "video-tools"
        clips = [path for path in folder.iterdir() if path.suffix == ".mp4"]
        self.assertEqual(len(clips), 1)
        self.assertEqual(clips[0].read_bytes(), (self.home.root / "clip.mp4").read_bytes())
        eventually(lambda: self.home.opened() == [str(clips[0])])
        window.shot("downloaded")

        window.button("发送到视频生成").click()
        composer = window.find(By.CSS_SELECTOR, ".composer-area")
        text = eventually(lambda: composer.text)
        for line in ["视频解析素材：", "标题：环回测试视频", "时长：0分1秒", "简介：一段一秒钟的测试片段<script>",
                     f"原链接：{link}", f"参考视频文件：{clips[0].name}",
                     "请基于这个视频素材，提炼适合口播视频生成的选题、脚本和画面方向。"]:
            self.assertIn(line, text)
        # The clip and the link are offered for "@" mentions, the clip first.
        composer.click()
        composer.send_keys(Keys.CONTROL, Keys.END)
        composer.send_keys("@")
        menu = window.find(By.CSS_SELECTOR, "[role='menu'][aria-label='可能 @ 的内容']")
        items = eventually(lambda: [item.text[item.text.find("@"):] for item in menu.find_elements(By.CSS_SELECTOR, "[role='menuitem']")])
        self.assertEqual(items, ["@视频1", "@链接1"])
        window.shot("hand-off")


if __name__ == "__main__":
    unittest.main()

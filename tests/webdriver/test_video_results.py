"""A content video's results in the real window: each scene's clip comes from
a loopback gateway, is downloaded into the program's folder and plays in its
card; a clip generated again replaces it and plays too."""

import json
import subprocess
import unittest

from selenium.webdriver.common.by import By

from stand_ins import StandIn, json_answer
from window_session import Home, Window, eventually

API = "/v1/tessellarium"
SCENES = ["先磨豆子", "再注水闷蒸"]
# The card's clip is decoded and shows a frame.
PLAYING = ("const video = arguments[0].querySelector('video');"
           "return video !== null && video.readyState >= 2 && video.error === null && video.videoWidth === 320")


def skill_answer(body):
    request = json.loads(body)
    if request["skillId"] == "tessellarium.copywriting":
        content = "<title>三分钟手冲咖啡</title><content>#手冲咖啡\n磨豆、闷蒸、注水</content>"
    else:
        content = json.dumps({"prompt": "画面：咖啡"})
    return json_answer({"result": {"choices": [{"message": {"content": content}}]}})


def video_record():
    outline = {"type": "content_video", "style": "温暖", "aspect_ratio": "16:9", "outline_status": "completed",
               "generation_mode": "split",
               "scenes": [{"index": n + 1, "type": "scene", "content": f"台词字幕：{line}", "duration": 5}
                          for n, line in enumerate(SCENES)]}
    snapshot = {
        "currentStep": 2, "shortDramaSubStep": 1, "contentType": "content_video", "inputContent": "手冲咖啡",
        "inputFiles": [], "posterAspectRatio": "custom", "contentVideoAspectRatio": "16:9",
        "contentVideoAudioRole": "voiceover", "contentVideoGenerationMode": "split", "modelOverrides": {},
        "finalContent": None, "outlineData": outline,
    }
    at = "2026-01-01T08:00:00.000Z"
    return {"recordKind": "creation", "recordType": "content_video", "status": "idle", "unread": False,
            "createdAt": at, "updatedAt": at, "id": "video-1", "title": "手冲咖啡", "snapshot": snapshot}


class VideoResults(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        clip = self.home.root / "clip.mp4"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=10", "-t", "2",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart", str(clip)], check=True)
        self.gateway = StandIn({})
        made = []

        def video(_):
            made.append(len(made) + 1)
            return json_answer({"url": f"{self.gateway.origin}/clip-{made[-1]}.mp4"})

        self.gateway.routes.update({
            ("POST", f"{API}/api/skills/execute"): skill_answer,
            ("POST", f"{API}/videos"): video,
            **{("GET", f"/clip-{n}.mp4"): lambda _: (200, "video/mp4", clip.read_bytes()) for n in range(1, 6)},
        })
        self.window = Window(self.home, "video-results", settings=f"RELAYDOCK_API_BASE={self.gateway.origin}{API}\n")
        self.window.seed_storage({"tessellarium_gateway_access_key": "loopback-key"})

    def tearDown(self):
        self.window.shot("end")
        self.window.close()
        self.gateway.close()
        self.home.remove()

    def card(self, position):
        return self.window.find(By.CSS_SELECTOR, f".result-card:nth-child({position})")

    def test_regenerated_clip_plays(self):
        window, driver = self.window, self.window.driver
        self.assertNotIn("failed", window.invoke("db_upsert_history", {"record": video_record()}))
        driver.refresh()
        window.find(By.XPATH, "//*[contains(@class,'recent-entry')][contains(., '手冲咖啡')]").click()
        window.button("生成视频").click()
        for scene in range(1, len(SCENES) + 1):
            eventually(lambda: driver.execute_script(PLAYING, self.card(scene)), 120)
        window.shot("first-run")

        source = lambda: driver.execute_script("return arguments[0].querySelector('video')?.currentSrc", self.card(1))
        first = source()

        # The fault: the card's element kept the first clip's state and the
        # new clip was reported as failing to load.
        self.card(1).find_element(By.XPATH, ".//button[@title='重新生成此内容']").click()
        eventually(lambda: self.gateway.paths("GET").count("/clip-3.mp4") == 1, 120)
        eventually(lambda: self.card(1).get_attribute("data-status") == "completed", 120)
        eventually(lambda: source() != first and driver.execute_script(PLAYING, self.card(1)), 60)
        # It plays on.
        start = driver.execute_script("return arguments[0].querySelector('video').currentTime", self.card(1))
        eventually(lambda: driver.execute_script("return arguments[0].querySelector('video').currentTime", self.card(1)) != start)
        self.assertNotIn("内容生成失败", self.card(1).text)
        window.shot("regenerated")


if __name__ == "__main__":
    unittest.main()

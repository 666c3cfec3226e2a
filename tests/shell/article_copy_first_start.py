"""The first start of the article copy smoke test: the test program, with
the credential saved and a loopback gateway that answers the article's copy
and its thumbnail, reopens the active creation at step 3 and saves its
results with the outline's signature, as a user's run does.
  article_copy_first_start.py WORK_FOLDER RECORD_ID
The data folder is WORK_FOLDER/data/app.tessellarium.desktop."""

import base64
import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "webdriver"))

from stand_ins import StandIn, json_answer, solid_png  # noqa: E402
from window_session import Home, Window, eventually  # noqa: E402

API = "/v1/tessellarium"
COPY = "<title>首稿</title><abstract>摘要</abstract><article>## 首稿\n\n第一稿的正文。</article>"


def skill_answer(body):
    request = json.loads(body)
    content = COPY if request["skillId"] == "tessellarium.copywriting" else json.dumps({"prompt": "封面"})
    return json_answer({"result": {"choices": [{"message": {"content": content}}]}})


def image_answer(_):
    return json_answer({"data": [{"b64_json": base64.b64encode(solid_png(8, 8, (37, 99, 235))).decode()}]})


def main(work, record_id):
    gateway = StandIn({
        ("POST", f"{API}/api/skills/execute"): skill_answer,
        ("POST", f"{API}/images/generations"): image_answer,
    })
    window = Window(Home(work), "article-copy-first-start", settings=f"RELAYDOCK_API_BASE={gateway.origin}{API}\n")
    try:
        window.seed_storage({"tessellarium_gateway_access_key": "loopback-key"})

        def signature():
            records = window.invoke("db_list_history", {"request": {}})
            records = json.loads(records) if isinstance(records, str) else records
            record = next((each for each in records if each["id"] == record_id), {})
            return ((record.get("snapshot") or {}).get("finalContent") or {}).get("outlineSignature")

        eventually(signature, 120)
        skills = [body["skillId"] for body in gateway.bodies(f"{API}/api/skills/execute")]
        assert "tessellarium.copywriting" in skills, f"the gateway saw {gateway.requests}"
    finally:
        window.close()
        gateway.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

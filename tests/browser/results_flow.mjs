// Step 3 in Chromium against the real core: page-harness runs the bridge's
// commands against a loopback gateway that writes prompts and copy, draws
// images (holding the answers while a test counts what runs at once), and answers video tasks
// with clips made by ffmpeg here; the real merge_videos joins them.
//   node results_flow.mjs --harness PATH --invoke PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { acceptDialogs, bridgeSettled, collectPageErrors, eventually, injectedShell, launchChromium, startHarness, stepRunner, serveLoopback, serveLocalFile, BROWSER_GATEWAY_KEY, savedGatewayKey } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    invoke: { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

// A 3:4 picture, small enough to inline.
const PAGE_PNG =
  'iVBORw0KGgoAAAANSUhEUgAAAAMAAAAECAIAAADETxJQAAAAF0lEQVR42mP4z8DwHwkzMDIwMqDzGBgAgW4H/WYwxHwAAAAASUVORK5CYII=';

const dataDir = mkdtempSync(join(tmpdir(), 'tess-results-'));
mkdirSync(options.out, { recursive: true });

// Two short H.264 clips of one format, as a video model would answer them.
const clips = [1, 2].map((number) => {
  const path = join(dataDir, `clip-${number}.mp4`);
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `testsrc=size=180x320:rate=15:duration=1.5`, '-c:v', 'libx264', '-pix_fmt', 'yuv420p', path]);
  return path;
});

async function startGateway() {
  // While `holding`, picture answers wait in `held` until the test lets them go.
  const log = { images: [], videos: 0, skills: [], inFlight: 0, maxInFlight: 0, holding: false, held: [] };
  const server = await serveLoopback(({ request, response, url, body, json }) => {
    const base = '/v1/tessellarium';
    if (request.method === 'POST' && url.pathname === `${base}/api/skills/execute`) {
      const { skillId, params } = JSON.parse(body);
      log.skills.push(skillId);
      const content =
        skillId === 'tessellarium.copywriting'
          ? '<title>秋日就穿这三件</title><content>#秋日穿搭\n**米色风衣**配白衬衫</content>'
          : JSON.stringify({ prompt: `画面：${params.page?.title ?? params.content?.content ?? '场景'}` });
      json({ result: { choices: [{ message: { content } }] } });
    } else if (request.method === 'POST' && url.pathname === `${base}/images/generations`) {
      const entry = { prompt: JSON.parse(body).prompt, start: Date.now() };
      log.images.push(entry);
      log.inFlight += 1;
      log.maxInFlight = Math.max(log.maxInFlight, log.inFlight);
      const answer = () => {
        log.inFlight -= 1;
        entry.end = Date.now();
        json({ data: [{ b64_json: PAGE_PNG }] });
      };
      if (log.holding) log.held.push(Object.assign(answer, { prompt: entry.prompt }));
      else answer();
    } else if (request.method === 'POST' && url.pathname === `${base}/videos`) {
      log.videos += 1;
      json({ task_id: `v${log.videos}` });
    } else if (request.method === 'GET' && url.pathname.startsWith(`${base}/videos/v`)) {
      const number = Number(url.pathname.slice(`${base}/videos/v`.length));
      json({ output: { url: `http://127.0.0.1:${server.address().port}/clips/${((number - 1) % clips.length) + 1}` } });
    } else if (url.pathname.startsWith('/clips/')) {
      response.writeHead(200, { 'Content-Type': 'video/mp4' });
      response.end(readFileSync(clips[Number(url.pathname.slice('/clips/'.length)) - 1]));
    } else if (!serveLocalFile(url, response)) {
      response.writeHead(404);
      response.end();
    }
  });
  return { port: server.address().port, log, close: () => server.close() };
}

function snapshot(contentType, outlineData) {
  return {
    currentStep: 3,
    shortDramaSubStep: 1,
    contentType,
    inputFiles: [],
    inputImages: [],
    inputAudios: [],
    posterAspectRatio: 'custom',
    contentVideoAspectRatio: '9:16',
    contentVideoAudioRole: 'voiceover',
    contentVideoGenerationMode: 'split',
    modelOverrides: {},
    outlineData,
    finalContent: null,
  };
}

const CREATIONS = [
  {
    id: 'video-1',
    title: '三个护肤误区',
    snapshot: snapshot('content_video', {
      type: 'content_video',
      generation_mode: 'split',
      aspect_ratio: '9:16',
      scenes: [
        { index: 0, content: '台词字幕：你每天洗脸两次？\n画面动画：主讲人摇头', duration: 5 },
        { index: 1, content: '台词字幕：第一个误区，热水洗脸。\n画面动画：水温计特写', duration: 5 },
      ],
    }),
  },
  {
    id: 'image-1',
    title: '秋日穿搭',
    snapshot: snapshot('image', {
      type: 'image',
      style: 'warm',
      pages: [
        { index: 0, type: 'cover', title: '秋日穿搭封面', content: '标题：秋日穿搭封面' },
        { index: 1, type: 'content', title: '三件基础款', content: '标题：三件基础款' },
        { index: 2, type: 'content', title: '配色公式', content: '标题：配色公式' },
        { index: 3, type: 'content', title: '通勤示范', content: '标题：通勤示范' },
        { index: 4, type: 'ending', title: '关注我', content: '标题：关注我' },
      ],
    }),
  },
  {
    id: 'image-2',
    title: '冬日围巾',
    snapshot: snapshot('image', {
      type: 'image',
      style: 'warm',
      pages: [
        { index: 0, type: 'cover', title: '冬日围巾封面', content: '标题：冬日围巾封面' },
        { index: 1, type: 'content', title: '三种系法', content: '标题：三种系法' },
        { index: 2, type: 'content', title: '配色', content: '标题：配色' },
        { index: 3, type: 'ending', title: '关注我', content: '标题：关注我' },
      ],
    }),
  },
];

const gateway = await startGateway();
const settingsFile = join(dataDir, 'settings.env');
writeFileSync(settingsFile, `RELAYDOCK_API_BASE=http://127.0.0.1:${gateway.port}/v1/tessellarium\n`);
const invoke = (command, args) =>
  JSON.parse(execFileSync(options.invoke, ['--data-dir', dataDir, command, JSON.stringify(args)], { encoding: 'utf8' }));
const records = CREATIONS.map((creation, order) => {
  const at = `2026-01-0${order + 1}T08:00:00.000Z`;
  const seeded = { ...creation, snapshot: { ...creation.snapshot, inputContent: creation.title } };
  return { recordKind: 'creation', type: creation.snapshot.contentType, status: 'idle', unread: false, createdAt: at, updatedAt: at, ...seeded };
});
function seedLocalHistory(seeded) {
  if (localStorage.getItem('seeded')) return;
  localStorage.setItem('seeded', '1');
  localStorage.setItem('tessellarium_creation_history', JSON.stringify(seeded));
}
const storedRecord = (id) => invoke('db_list_history', { request: {} }).find((record) => record.id === id);

const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile, '--video-poll-ms', '20']);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 1000 }, colorScheme: 'light' });
  await context.addInitScript(injectedShell, `http://127.0.0.1:${gateway.port}/files/`);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  await context.addInitScript(seedLocalHistory, records);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  acceptDialogs(page);
  const shot = async (name) => {
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(options.out, `results-${name}.png`), fullPage: true });
  };
  runner.onFailure = () => shot('at-failure');
  const open = async (title) => {
    await page.locator('.recent-entry', { hasText: title }).click();
    await page.locator('.results-head h1').waitFor();
  };
  const statuses = () => page.locator('.result-card').evaluateAll((cards) => cards.map((card) => card.dataset.status));
  const allCompleted = (count) =>
    eventually(async () => assert.deepEqual(await statuses(), Array(count).fill('completed')), 300);

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  await eventually(() => assert.equal(invoke('db_list_history', { request: {} }).length, CREATIONS.length));
  await page.waitForTimeout(500);

  await step('a five-page image post draws its cover first, then never more than three pages at once', async () => {
    // The pictures' answers are held, so what runs at once is counted while
    // it runs and the page has settled around it.
    const release = (count) => {
      for (const answer of gateway.log.held.splice(0, count)) answer();
    };
    gateway.log.holding = true;
    await open('秋日穿搭');
    await eventually(() => assert.equal(gateway.log.held.length, 1));
    await bridgeSettled(page, 1);
    assert.equal(gateway.log.images.length, 1, 'a page started before the cover was drawn');
    assert.match(gateway.log.images[0].prompt, /^画面：秋日穿搭封面/);
    release(1);
    await eventually(() => assert.equal(gateway.log.held.length, 3));
    await bridgeSettled(page, 3);
    assert.equal(gateway.log.images.length, 4, 'a fourth page started while three were drawn');
    release(1);
    await eventually(() => assert.equal(gateway.log.images.length, 5));
    gateway.log.holding = false;
    release(3);
    await allCompleted(5);
    assert.equal(gateway.log.maxInFlight, 3);
    await page.getByRole('img', { name: 'P5 结尾' }).waitFor();
  });

  await step('the copy panel holds the normalised copy, hashtag kept', async () => {
    await eventually(async () => assert.equal(await page.getByLabel('标题').inputValue(), '秋日就穿这三件'));
    assert.equal(await page.getByLabel('正文').inputValue(), '#秋日穿搭\n米色风衣配白衬衫');
    await page.getByText('14/1000').waitFor();
  });

  await step('the results are saved into the record', async () => {
    await eventually(() => {
      const record = storedRecord('image-1');
      const { finalContent } = record.snapshot;
      assert.deepEqual(finalContent.mediaItems.map((item) => item.status), Array(5).fill('completed'));
      assert.ok(finalContent.mediaItems.every((item) => item.path.includes('generated-images')));
      assert.equal(finalContent.articleTitle, '秋日就穿这三件');
      assert.match(finalContent.outlineSignature, /::generation_mode=split$/);
      assert.equal(record.status, 'completed');
    });
    await shot('image-post');
  });

  await step('after a reload the finished image post shows its results and generates nothing', async () => {
    const before = { images: gateway.log.images.length, skills: gateway.log.skills.length };
    await page.reload();
    await bridgeSettled(page);
    await open('秋日穿搭');
    await allCompleted(5);
    await page.getByRole('img', { name: 'P1 封面' }).waitFor();
    await bridgeSettled(page);
    assert.deepEqual({ images: gateway.log.images.length, skills: gateway.log.skills.length }, before);
  });

  await step('a regeneration stopped before its answer leaves no file behind', async () => {
    const images = () => readdirSync(join(dataDir, 'uploads', 'generated-images')).sort();
    const before = images();
    const drawn = gateway.log.images.length;
    gateway.log.holding = true;
    await page.getByTestId('result-2').getByTitle('重新生成此内容').click();
    await eventually(() => assert.equal(gateway.log.images.length, drawn + 1));
    await page.getByRole('button', { name: '停止生成' }).click();
    await page.getByTestId('result-2').getByText('已停止生成，可点击刷新重新生成').waitFor();
    // The gateway answers only now; the file stored for it is then removed.
    gateway.log.holding = false;
    for (const answer of gateway.log.held.splice(0)) answer();
    await eventually(() => assert.ok(gateway.log.images.at(-1).end));
    await page.waitForTimeout(300);
    await eventually(() => assert.deepEqual(images(), before));
  });

  await step('leaving while pages draw keeps the finished ones; coming back with the same outline draws nothing', async () => {
    gateway.log.holding = true;
    const drawn = gateway.log.images.length;
    // Pictures arrive in any order; each is answered by its page's title.
    const release = (title) => {
      const held = gateway.log.held.find((answer) => answer.prompt.includes(title));
      gateway.log.held.splice(gateway.log.held.indexOf(held), 1);
      held();
    };
    await open('冬日围巾');
    await eventually(() => assert.equal(gateway.log.held.length, 1));
    release('冬日围巾封面');
    await eventually(() => assert.equal(gateway.log.held.length, 3));
    release('三种系法');
    await eventually(async () => assert.deepEqual(await statuses(), ['completed', 'completed', 'generating', 'generating']));
    assert.equal(await page.locator('.results-head h1').innerText(), '创作完成');
    await page.getByRole('button', { name: '停止生成' }).waitFor();
    await page.getByRole('button', { name: '返回修改' }).click();
    gateway.log.holding = false;
    for (const answer of gateway.log.held.splice(0)) answer();
    await page.getByRole('button', { name: '下一步' }).click();
    await page.locator('.results-head h1').waitFor();
    await eventually(async () => assert.deepEqual(await statuses(), ['completed', 'completed', 'failed', 'failed']));
    await page.getByTestId('result-3').getByText('已停止生成，可点击刷新重新生成').waitFor();
    await page.getByText('已停止生成，可点击刷新重新生成未完成的内容').waitFor();
    assert.equal(await page.getByRole('button', { name: '停止生成' }).count(), 0);
    await page.waitForTimeout(500);
    assert.equal(gateway.log.images.length, drawn + 4);
    await eventually(() => {
      const { finalContent } = storedRecord('image-2').snapshot;
      assert.deepEqual(finalContent.mediaItems.map((item) => [item.status, item.error]), [
        ['completed', undefined],
        ['completed', undefined],
        ['failed', '已停止生成，可点击刷新重新生成'],
        ['failed', '已停止生成，可点击刷新重新生成'],
      ]);
    });
    await shot('left-mid-run');
  });

  await step("a content video's clips are merged by merge_videos and the preview plays", async () => {
    await open('三个护肤误区');
    await allCompleted(2);
    const preview = page.getByTestId('merged-preview');
    await preview.waitFor({ timeout: 60_000 });
    const src = await preview.getAttribute('src');
    assert.match(decodeURIComponent(src), /video-tools\/merged-preview-[^/]+\.mp4$/);
    const start = await preview.evaluate(async (video) => {
      video.muted = true;
      await video.play();
      return video.currentTime;
    });
    // It plays: its time moves on (however slowly a busy machine decodes).
    await eventually(async () => assert.ok((await preview.evaluate((video) => video.currentTime)) - start > 0.2));
    assert.ok(Math.abs((await preview.evaluate((video) => video.duration)) - 3) < 0.3);
    await page.getByText('恭喜！你的视频已生成完毕，共 2 个片段').waitFor();
    await shot('content-video');
  });

  const previewPath = async () => decodeURIComponent(await page.getByTestId('merged-preview').getAttribute('src')).replace(/^.*\/files\//, '');
  const previewFiles = () => readdirSync(join(dataDir, 'video-tools')).filter((name) => name.startsWith('merged-preview-'));

  await step('showing the video again reuses its preview; regenerating a clip replaces it', async () => {
    const first = await previewPath();
    await open('秋日穿搭');
    await open('三个护肤误区');
    await page.getByTestId('merged-preview').waitFor({ timeout: 60_000 });
    assert.equal(await previewPath(), first);
    assert.deepEqual(previewFiles(), [first.split('/').pop()]);
    await page.getByTestId('result-1').getByTitle('重新生成此内容').click();
    await allCompleted(2);
    await eventually(async () => assert.notEqual(await previewPath(), first), 300);
    assert.equal(existsSync(first), false);
    assert.deepEqual(previewFiles(), [(await previewPath()).split('/').pop()]);
  });

  await step('the page ran without script errors', async () => {
    assert.deepEqual(pageErrors, []);
  });
} finally {
  await browser.close();
  child.stdin.end();
  gateway.close();
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`${results.passed} passed, ${results.failed} failed`);
}

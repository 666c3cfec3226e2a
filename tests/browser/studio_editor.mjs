// Step 2's outline editors in Chromium against the real core: page-harness
// runs the bridge's commands, and its settings point the gateway at a loopback
// server that writes the cover's image prompt and draws its image.
//   node studio_editor.mjs --harness PATH --invoke PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { eventually, injectedShell, launchChromium, startHarness, stepRunner, collectPageErrors, acceptDialogs, serveLoopback, serveLocalFile, BROWSER_GATEWAY_KEY, savedGatewayKey } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    invoke: { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

// A 3:4 picture, small enough to inline.
const COVER_PNG =
  'iVBORw0KGgoAAAANSUhEUgAAAAMAAAAECAIAAADETxJQAAAAF0lEQVR42mP4z8DwHwkzMDIwMqDzGBgAgW4H/WYwxHwAAAAASUVORK5CYII=';

// The gateway: the prompt skill and the image service answer at once; the
// files the core stored are served in place of the shell's asset scheme.
async function startGateway() {
  const requests = [];
  const server = await serveLoopback(({ request, response, url, body, json }) => {
    if (request.method === 'POST' && url.pathname === '/v1/tessellarium/api/skills/execute') {
      requests.push({ path: url.pathname, body: JSON.parse(body) });
      json({ result: { choices: [{ message: { content: '秋日穿搭封面：暖色毛衣，大标题' } }] } });
    } else if (request.method === 'POST' && url.pathname === '/v1/tessellarium/images/generations') {
      requests.push({ path: url.pathname, body: JSON.parse(body) });
      json({ data: [{ b64_json: COVER_PNG }] });
    } else if (!serveLocalFile(url, response)) {
      response.writeHead(404);
      response.end();
    }
  });
  return { port: server.address().port, requests, close: () => server.close() };
}

function snapshot(contentType, outlineData, fields = {}) {
  return {
    currentStep: 2,
    shortDramaSubStep: 1,
    contentType,
    inputFiles: [],
    inputImages: [],
    inputAudios: [],
    posterAspectRatio: 'custom',
    contentVideoAspectRatio: '9:16',
    contentVideoAudioRole: 'voiceover',
    contentVideoGenerationMode: 'auto',
    modelOverrides: {},
    outlineData,
    finalContent: null,
    ...fields,
  };
}

const CREATIONS = [
  {
    id: 'article-1',
    title: '远程办公的三个误区',
    snapshot: snapshot('article', {
      type: 'article',
      outline_status: 'completed',
      style: '极简',
      style_card: '配图风格：扁平插画，蓝灰色板，留白充足',
      thumbnail_card: { index: 0, type: 'thumbnail', content: '一张书桌，笔记本电脑和一杯咖啡，冷静的蓝色' },
      chapters: [
        { index: 0, title: '误区一', content: '先讲为什么"随时在线"反而降低效率。' },
        { index: 1, title: '误区二', content: '会议越多越透明？用数据说明。' },
        { index: 2, title: '误区三', content: '给出可执行的异步沟通清单。' },
      ],
    }),
  },
  {
    id: 'drama-1',
    title: '雨夜港口',
    snapshot: snapshot('short_drama', {
      type: 'short_drama',
      outline_status: 'completed',
      articleContent: '雨夜的港口，船长阿青发现学徒小林藏着一封旧信。',
      characters: [
        { index: 0, name: '阿青', description: '四十岁的船长，沉默寡言，左手有旧伤。' },
        { index: 1, name: '小林', description: '十九岁的学徒，机灵，总戴一顶旧帽子。' },
      ],
      environments: [{ index: 0, name: '码头', description: '雨夜的码头，昏黄路灯，湿漉漉的缆绳。' }],
    }),
  },
  {
    id: 'video-1',
    title: '三个护肤误区',
    snapshot: snapshot('content_video', {
      type: 'content_video',
      outline_status: 'completed',
      aspect_ratio: '9:16',
      sourceAudios: ['https://audio.invalid/voice.mp3'],
      scenes: [
        { index: 0, content: '台词字幕：你每天洗脸两次？可能洗错了。\n画面动画：主讲人对镜头摇头', duration: 5 },
        { index: 1, content: '台词字幕：第一个误区，热水洗脸。\n画面动画：水温计特写', duration: 0 },
        { index: 2, content: '台词字幕：第二个误区，越贵越好。\n画面动画：价格标签翻转', duration: 12 },
      ],
    }),
  },
  {
    id: 'image-1',
    title: '秋日穿搭',
    snapshot: snapshot('image', {
      type: 'image',
      outline_status: 'completed',
      style: 'warm',
      pages: [
        { index: 0, type: 'cover', title: '秋日穿搭封面', content: '标题：秋日穿搭封面' },
        { index: 1, type: 'content', title: '三件基础款', content: '标题：三件基础款' },
        { index: 2, type: 'content', title: '配色公式', content: '标题：配色公式' },
      ],
    }),
  },
];

const dataDir = mkdtempSync(join(tmpdir(), 'tess-editor-'));
mkdirSync(options.out, { recursive: true });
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

// The creations as the page kept them before the store: copied into it at start.
function seedLocalHistory(seeded) {
  if (localStorage.getItem('seeded')) return;
  localStorage.setItem('seeded', '1');
  localStorage.setItem('tessellarium_creation_history', JSON.stringify(seeded));
}
const storedOutline = (id) => invoke('db_list_history', { request: {} }).find((record) => record.id === id).snapshot.outlineData;

const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile]);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, colorScheme: 'light' });
  await context.addInitScript(injectedShell, `http://127.0.0.1:${gateway.port}/files/`);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  await context.addInitScript(seedLocalHistory, records);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  const dialogs = acceptDialogs(page);
  const shot = async (name) => {
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(options.out, `editor-${name}.png`), fullPage: true });
  };
  runner.onFailure = () => shot('at-failure');
  const open = async (title, heading) => {
    await page.locator('.recent-entry', { hasText: title }).click();
    await page.getByRole('heading', { name: heading }).waitFor();
  };
  const pageCard = (number) => page.getByTestId(`page-${number}`);

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  // A record opened while the page still starts up is opened again by the
  // start-up, which would undo edits made in between: wait until the copied
  // records are in the store and the start-up has had its turn.
  await eventually(() => assert.equal(invoke('db_list_history', { request: {} }).length, CREATIONS.length));
  await page.waitForTimeout(500);

  await step('an image post opens at step 2 with its style card and page cards', async () => {
    await open('秋日穿搭', '编辑图文');
    await page.getByText('调整整体风格和页面顺序，修改文案，打造完美图文').waitFor();
    assert.equal(await page.locator('.page-card').count(), 3);
    assert.equal(await pageCard(1).getAttribute('draggable'), 'false');
  });

  await step('a page edited in its card is saved into the record', async () => {
    await pageCard(2).locator('textarea').fill('标题：三件基础款\n\n画面：米色风衣、白衬衫、直筒牛仔裤平铺');
    await eventually(() => assert.match(storedOutline('image-1').pages[1].content, /直筒牛仔裤平铺$/));
  });

  await step('the cover preview is drawn from the prompt skill at 3:4 and marked current', async () => {
    await pageCard(1).getByTitle('生成封面图').click();
    await pageCard(1).getByRole('img', { name: 'P1 封面图' }).waitFor();
    await pageCard(1).getByLabel('封面样张与当前设置一致').waitFor();
    const [skill, image] = gateway.requests;
    assert.equal(skill.body.skillId, 'tessellarium.xhs_image_prompt');
    assert.equal(skill.body.params.page.title, '秋日穿搭封面');
    assert.equal(image.path, '/v1/tessellarium/images/generations');
    assert.match(image.body.prompt, /^秋日穿搭封面：暖色毛衣，大标题/);
    const loaded = await pageCard(1).getByRole('img', { name: 'P1 封面图' }).evaluate((img) => img.complete && img.naturalWidth > 0);
    assert.ok(loaded);
    await eventually(() => {
      const outline = storedOutline('image-1');
      assert.equal(outline.cover_preview_confirmed, true);
      assert.ok(outline.pages[0].image_path.length > 0);
    });
    await shot('image-cover-current');
  });

  await step('changing the cover makes the preview stale and the next button refuses', async () => {
    await pageCard(1).getByTitle('编辑封面大纲').click();
    await pageCard(1).locator('textarea').fill('标题：秋天就穿这三件');
    await pageCard(1).getByLabel('封面样张已过期').waitFor();
    await pageCard(1).getByTitle('查看封面图').click();
    await pageCard(1).getByText('当前风格或封面内容已变化，请重新生成。').waitFor();
    await page.getByRole('button', { name: '下一步' }).click();
    await eventually(() => assert.deepEqual(dialogs, ['封面样张与当前视觉设置不一致，请重新生成封面样张后继续。']));
    await page.getByRole('heading', { name: '编辑图文' }).waitFor();
    await shot('image');
  });

  await step('dragging page 3 onto page 2 reorders the pages in the record, the cover staying first', async () => {
    await pageCard(3).dragTo(pageCard(2));
    await eventually(() => {
      const outline = storedOutline('image-1');
      assert.deepEqual(outline.pages.map((item) => [item.index, item.type, item.title]), [
        [0, 'cover', '秋日穿搭封面'],
        [1, 'content', '配色公式'],
        [2, 'content', '三件基础款'],
      ]);
      assert.equal(outline.pages[0].content, '标题：秋天就穿这三件');
      assert.match(outline.pages[2].content, /直筒牛仔裤平铺$/);
    });
  });

  await step('the content-video editor shows time spans of the reference voice', async () => {
    await open('三个护肤误区', '编辑视频分镜');
    await page.getByText('参考人声 00:10-00:22').waitFor();
    await page.getByText('生成视频').waitFor();
    await shot('content-video');
  });

  await step('the short-drama world shows its script, characters and environments', async () => {
    await open('雨夜港口', '编辑短剧世界观');
    await page.getByTestId('character-2').waitFor();
    await page.getByTestId('environment-1').waitFor();
    await shot('short-drama');
  });

  await step('the article editor shows its style, thumbnail and chapters', async () => {
    await open('远程办公的三个误区', '编辑文章');
    await page.getByTestId('chapter-3').waitFor();
    await shot('article');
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

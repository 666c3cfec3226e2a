// Step 1 and the outline in Chromium against the real core: page-harness runs
// the bridge's commands, and its settings point the gateway at a loopback
// server that holds each skill request until the test answers it.
//   node studio_flow.mjs --harness PATH --invoke PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { bridgeSettled, eventually, injectedShell, killHarness, launchChromium, startHarness, stepRunner, collectPageErrors, acceptDialogs, BROWSER_GATEWAY_KEY, savedGatewayKey } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    invoke: { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

// The gateway: skill requests wait for `answer`; "/ref.png" is a reference image.
function startGateway() {
  const held = [];
  const requests = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      if (request.method === 'POST' && request.url === '/v1/tessellarium/api/skills/execute') {
        requests.push(JSON.parse(body));
        held.push(response);
      } else if (request.url === '/ref.png') {
        response.writeHead(200, { 'Content-Type': 'image/png' });
        response.end(PNG);
      } else {
        response.writeHead(404);
        response.end();
      }
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        port: server.address().port,
        requests,
        waiting: () => held.length,
        answer(value) {
          const response = held.shift();
          response.writeHead(200, { 'Content-Type': 'application/json' });
          response.end(JSON.stringify(value));
        },
        close: () => server.close(),
      }),
    );
  });
}

// A skill answer as the gateway gives it: the outline in a fenced block of
// the chat message, with the gateway's success marker beside it.
function outlineAnswer(titles) {
  const outline = { style: 'warm', strategy: '策略A（换季穿搭清单）', pages: titles.map((title) => ({ title, visual_concept: `${title}的画面` })) };
  return {
    result: {
      base_resp: { status_code: 0, status_msg: 'success' },
      choices: [{ message: { content: `大纲如下：\n\`\`\`json\n${JSON.stringify({ outline })}\n\`\`\`` } }],
    },
  };
}

// A content-video outline as the skill answers it, one scene per line.
function videoOutlineAnswer(lines) {
  const scenes = lines.map((dialogue) => ({ dialogue, duration: '7' }));
  return { result: { choices: [{ message: { content: JSON.stringify({ style_card: '温暖的女声', scenes }) } }] } };
}

const dataDir = mkdtempSync(join(tmpdir(), 'tess-studio-'));
mkdirSync(options.out, { recursive: true });
const gateway = await startGateway();
const settingsFile = join(dataDir, 'settings.env');
writeFileSync(settingsFile, `RELAYDOCK_API_BASE=http://127.0.0.1:${gateway.port}/v1/tessellarium\n`);

const invoke = (command, args) =>
  JSON.parse(execFileSync(options.invoke, ['--data-dir', dataDir, command, JSON.stringify(args)], { encoding: 'utf8' }));
const storeRecords = () => invoke('db_list_history', { request: {} });
const taskStatuses = () =>
  execFileSync('sqlite3', ['-cmd', '.timeout 5000', join(dataDir, 'tessellarium.sqlite3'), 'SELECT status FROM generation_tasks ORDER BY started_at, id'], {
    encoding: 'utf8',
  })
    .split('\n')
    .filter(Boolean);

// The outline's texts are in its cards' text areas.
const cardText = (page, text) =>
  page.waitForFunction((wanted) => [...document.querySelectorAll('textarea')].some((area) => area.value.includes(wanted)), text);
const cardTextCount = (page, text) =>
  page.evaluate((wanted) => [...document.querySelectorAll('textarea')].filter((area) => area.value.includes(wanted)).length, text);

const runner = stepRunner();
const { step, results } = runner;
const harnessArgs = ['--settings', settingsFile];
let { child, port } = await startHarness(options.harness, dataDir, harnessArgs);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, colorScheme: 'light' });
  await context.addInitScript(injectedShell);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  const dialogs = acceptDialogs(page);
  const shot = async (name) => {
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(options.out, `studio-${name}.png`) });
  };
  runner.onFailure = () => shot('at-failure');
  const composer = page.getByRole('textbox', { name: /小红书图文主题/ });
  const composerText = () => composer.evaluate((area) => area.innerText);

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  await composer.waitFor();

  await step('a link attachment and an "@" mention become chips built as text', async () => {
    await page.getByRole('button', { name: '添加链接' }).click();
    await page.getByRole('textbox', { name: '输入文件或网页链接' }).fill(`http://127.0.0.1:${gateway.port}/ref.png`);
    await page.keyboard.press('Enter');
    await page.locator('.composer-area .mention-chip img').waitFor();
    await composer.click();
    await page.keyboard.press('End');
    await page.keyboard.type('秋日穿搭灵感，参考@');
    await page.getByRole('menu', { name: '可能 @ 的内容' }).waitFor();
    await page.getByRole('menuitem', { name: '@图片1' }).click();
    assert.equal(await page.locator('.composer-area .mention-chip').count(), 2);
    assert.match(await composerText(), /^@图片1\s*秋日穿搭灵感，参考@图片1\s*$/);
    assert.equal(await page.getByRole('menu').count(), 0);
  });

  await step('Alt+Enter breaks the line and Enter during an input method composition does not submit', async () => {
    await page.keyboard.press('Alt+Enter');
    await page.keyboard.type('第二行');
    await composer.evaluate((area) => {
      area.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
      area.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, isComposing: true, bubbles: true }));
      area.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: '的' }));
    });
    assert.match(await composerText(), /参考@图片1\s*\n第二行$/);
    assert.equal(gateway.requests.length, 0);
    assert.equal(await page.getByRole('heading', { name: '让传播不再需要门槛，让创作从未如此简单' }).count(), 1);
  });

  await step('a rich paste inserts its plain text only', async () => {
    await composer.evaluate((area) => {
      const data = new DataTransfer();
      data.setData('text/html', '<b>加粗</b><img src="x" onerror="window.pasted=1">');
      data.setData('text/plain', '，粘贴的纯文本');
      area.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    assert.match(await composerText(), /第二行，粘贴的纯文本$/);
    assert.equal(await page.locator('.composer-area b, .composer-area img:not(.mention-thumb)').count(), 0);
    assert.equal(await page.evaluate(() => window.pasted), undefined);
    await shot('step1');
  });

  let firstRecordId;
  await step('submitting shows the provisional outline at once, saves one record and a running task row', async () => {
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: '编辑图文' }).waitFor();
    await page.getByText('AI 正在生成图文大纲，已完成 0 / 6 张').waitFor();
    assert.equal(await page.locator('.outline-card[aria-busy="true"]').count(), 6);
    await eventually(() => assert.equal(gateway.waiting(), 1));
    const [request] = gateway.requests;
    assert.equal(request.skillId, 'tessellarium.outline.image');
    assert.deepEqual(request.params.images, [`http://127.0.0.1:${gateway.port}/ref.png`]);
    assert.match(request.params.content, /秋日穿搭灵感，参考@图片1/);
    assert.ok(request.params.files.every((file) => !('path' in file)));
    await eventually(() => {
      const records = storeRecords();
      assert.equal(records.length, 1);
      assert.equal(records[0].snapshot.outlineData.outline_status, 'running');
      firstRecordId = records[0].id;
      assert.deepEqual(taskStatuses(), ['running']);
    });
    await shot('step2-provisional');
  });

  await step('the real outline replaces it when the skill answers, in the same record, and the row completes', async () => {
    gateway.answer(outlineAnswer(['秋日穿搭封面', '三件基础款', '配色公式', '鞋包搭配', '通勤示范', '购物清单']));
    await page.getByText('调整整体风格和页面顺序，修改文案，打造完美图文').waitFor();
    await cardText(page, '标题：三件基础款');
    await cardText(page, '整体风格：手绘治愈');
    await eventually(() => {
      const [record, ...others] = storeRecords();
      assert.equal(others.length, 0);
      assert.equal(record.id, firstRecordId);
      assert.equal(record.snapshot.outlineData.outline_status, 'completed');
      assert.deepEqual(
        record.snapshot.outlineData.pages.map((item) => item.title),
        ['秋日穿搭封面', '三件基础款', '配色公式', '鞋包搭配', '通勤示范', '购物清单'],
      );
      assert.deepEqual(taskStatuses(), ['completed']);
    });
    await shot('step2');
  });

  await step('a record opened while a slow answer is pending keeps its own outline, and the row ends cancelled', async () => {
    await page.getByRole('button', { name: '图文创作' }).click();
    await composer.waitFor();
    await composer.click();
    await page.keyboard.type('第二个创作：冬日围巾');
    await page.keyboard.press('Enter');
    await page.getByText('AI 正在生成图文大纲，已完成 0 / 6 张').waitFor();
    await eventually(() => assert.equal(gateway.waiting(), 1));
    await eventually(() => assert.deepEqual(taskStatuses(), ['completed', 'running']));
    let secondRecordId;
    await eventually(() => {
      const others = storeRecords().filter((record) => record.id !== firstRecordId);
      assert.equal(others.length, 1);
      secondRecordId = others[0].id;
    });

    await page.locator('.recent-entry', { hasText: '秋日穿搭封面' }).click();
    await cardText(page, '标题：三件基础款');
    assert.deepEqual(dialogs, ['当前仍有生成任务进行中，切换后会停止任务并丢失当前内容，确定继续吗？']);
    await eventually(() => assert.deepEqual(taskStatuses(), ['completed', 'cancelled']));

    // Once the late answer has reached the page, the page has settled.
    gateway.answer(outlineAnswer(['不该出现的封面']));
    await bridgeSettled(page);
    assert.equal(await cardTextCount(page, '不该出现的封面'), 0);
    await cardText(page, '标题：三件基础款');
    const records = storeRecords();
    const first = records.find((record) => record.id === firstRecordId);
    const second = records.find((record) => record.id === secondRecordId);
    assert.equal(records.length, 2);
    assert.match(first.snapshot.inputContent, /秋日穿搭灵感/);
    assert.equal(first.snapshot.outlineData.pages[1].title, '三件基础款');
    assert.equal(second.snapshot.inputContent, '第二个创作：冬日围巾');
    assert.equal(second.snapshot.outlineData.outline_status, 'running');
    assert.equal(invoke('db_get_active_history_id', {}), firstRecordId);
    assert.deepEqual(taskStatuses(), ['completed', 'cancelled']);
  });

  const videoComposer = page.getByRole('textbox', { name: /输入你想生成的视频主题/ });
  const submitVideo = async (idea) => {
    await page.getByRole('button', { name: '视频生成' }).click();
    await videoComposer.waitFor();
    await videoComposer.click();
    await page.keyboard.type(idea);
    await page.keyboard.press('Enter');
    await page.getByText('AI 正在理解你的主题，拆解视频结构、台词节奏和分镜画面').waitFor();
    await eventually(() => assert.equal(gateway.waiting(), 1));
  };
  // The program quits while the outline generates and starts again on the
  // same data folder: the page goes away, the core ends at once and starts
  // anew, and the page loads with its local storage kept. The page saves the
  // running outline through the store's queue, and quitting waits for its
  // saves: the restart comes once the record holds it.
  const restartWhileGenerating = async () => {
    await eventually(() => assert.equal(activeRecord()?.snapshot.outlineData?.outline_status, 'running'));
    await page.goto('about:blank');
    await killHarness(child);
    ({ child } = await startHarness(options.harness, dataDir, harnessArgs, port));
    // No task of the last run holds a place of the task limits any longer.
    assert.ok(!taskStatuses().includes('running'));
    await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  };
  const activeRecord = () => storeRecords().find((record) => record.id === invoke('db_get_active_history_id', {}));

  await step('a content-video outline touched while it generates still takes the answer', async () => {
    await submitVideo('口播：三分钟学会手冲咖啡');
    assert.equal(gateway.requests.at(-1).skillId, 'tessellarium.outline.content_video');
    // A user's clicks, even where the controls are held still.
    await page.getByRole('button', { name: '加长' }).click({ force: true });
    await page.getByRole('button', { name: '添加视频分镜' }).click({ force: true });
    gateway.answer(videoOutlineAnswer(['先磨豆子', '再注水闷蒸']));
    await page.getByText('每张卡片对应一段视频：修改台词、画面动画、时长和分镜图').waitFor();
    assert.equal(await page.getByRole('textbox', { name: '分镜 2 文案' }).inputValue(), '台词字幕：再注水闷蒸');
    assert.deepEqual(await page.locator('.scene-duration span').allTextContents(), ['7s', '7s']);
    assert.equal(await page.getByRole('button', { name: '添加视频分镜' }).isEnabled(), true);
    await eventually(() => {
      const outline = activeRecord().snapshot.outlineData;
      assert.equal(outline.outline_status, 'completed');
      assert.equal(outline.scenes.length, 2);
      assert.equal(taskStatuses().at(-1), 'completed');
    });
    await shot('video-outline');
  });

  await step('an outline left generating by a restart offers to stop, and stopping keeps it as failed', async () => {
    await submitVideo('口播：冷萃咖啡的做法');
    await restartWhileGenerating();
    const stranded = page.getByRole('status').filter({ hasText: '大纲生成已中断。' });
    await stranded.waitFor();
    assert.equal(await page.getByRole('button', { name: '添加视频分镜' }).isDisabled(), true);
    await shot('video-outline-stranded');
    await stranded.getByRole('button', { name: '停止生成' }).click();
    await page.getByText('视频大纲生成失败：已停止生成').waitFor();
    assert.equal(await stranded.count(), 0);
    assert.equal(await page.getByRole('button', { name: '添加视频分镜' }).isEnabled(), true);
    await eventually(() => assert.equal(activeRecord().snapshot.outlineData.outline_status, 'failed'));
    gateway.answer(videoOutlineAnswer(['无人等候的回答']));
  });

  await step('an outline left generating goes back to step 1 and is submitted again', async () => {
    await submitVideo('口播：挂耳咖啡怎么冲');
    await restartWhileGenerating();
    await page.getByRole('button', { name: '返回重新生成' }).click();
    await videoComposer.waitFor();
    assert.match(await videoComposer.evaluate((area) => area.innerText), /挂耳咖啡怎么冲/);
    await videoComposer.click();
    await page.keyboard.press('Enter');
    await eventually(() => assert.equal(gateway.waiting(), 2));
    gateway.answer(videoOutlineAnswer(['无人等候的回答']));
    gateway.answer(videoOutlineAnswer(['撕开挂耳', '分三次注水']));
    await page.getByText('每张卡片对应一段视频：修改台词、画面动画、时长和分镜图').waitFor();
    assert.equal(await page.getByRole('textbox', { name: '分镜 1 文案' }).inputValue(), '台词字幕：撕开挂耳');
    await eventually(() => assert.equal(activeRecord().snapshot.outlineData.outline_status, 'completed'));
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

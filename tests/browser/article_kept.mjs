// The article at step 3 keeps the user's work, in Chromium against the real
// core: a block rewrite answered after another creation was opened lands
// nowhere, and with the gateway unreachable the copy's failure is a message
// with a retry, never the article, the title or something to publish.
// (Typing into the editor is driven in the real window: test_article_typing.py.)
//   node article_kept.mjs --harness PATH --invoke PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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

// Each creation's copy, told apart by its outline's style.
const COPIES = {
  清单: { title: '清单的力量', article: ['## 为什么要写清单', '', '第一行', '', '最后一段正文。'].join('\n') },
  第二篇: { title: '第二篇的标题', article: ['第二篇的第一段。', '', '第二篇的第二段。'].join('\n') },
  断网: { title: '断网后的文章', article: ['恢复连接后写成的正文。'].join('\n') },
};

const dataDir = mkdtempSync(join(tmpdir(), 'tess-article-kept-'));
const picturePath = join(dataDir, 'picture.png');
execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x180', '-frames:v', '1', picturePath]);
const PICTURE_PNG = readFileSync(picturePath).toString('base64');
mkdirSync(options.out, { recursive: true });

// The gateway stand-in can be taken down: its port then refuses connections,
// as an unreachable gateway's does, until it is brought up again.
async function startGateway() {
  const log = { skills: [], images: 0 };
  const server = await serveLoopback(({ request, response, url, body, json }) => {
    const base = '/v1/tessellarium';
    if (request.method === 'POST' && url.pathname === `${base}/api/skills/execute`) {
      const { skillId, params } = JSON.parse(body);
      log.skills.push(skillId);
      const style = JSON.stringify(params);
      const copy = Object.entries(COPIES).find(([word]) => style.includes(`风格${word}`))?.[1] ?? COPIES.清单;
      const content =
        skillId === 'tessellarium.copywriting'
          ? `<title>${copy.title}</title><abstract>概述</abstract><article>${copy.article}</article>`
          : JSON.stringify({ prompt: `画面：${params.content?.content ?? '场景'}` });
      json({ result: { choices: [{ message: { content } }] } });
    } else if (request.method === 'POST' && url.pathname === `${base}/images/generations`) {
      log.images += 1;
      json({ data: [{ b64_json: PICTURE_PNG }] });
    } else if (!serveLocalFile(url, response)) {
      response.writeHead(404);
      response.end();
    }
  });
  const port = server.address().port;
  return {
    port,
    log,
    down: () => {
      server.close();
      server.closeAllConnections();
    },
    up: () => new Promise((resolve) => server.listen(port, '127.0.0.1', resolve)),
    close: () => server.close(),
  };
}

function articleRecord(id, title, style, day) {
  const at = `2026-01-0${day}T08:00:00.000Z`;
  return {
    recordKind: 'creation',
    id,
    title,
    type: 'article',
    status: 'idle',
    unread: false,
    createdAt: at,
    updatedAt: at,
    snapshot: {
      currentStep: 3,
      shortDramaSubStep: 1,
      inputContent: title,
      contentType: 'article',
      inputFiles: [],
      posterAspectRatio: 'custom',
      contentVideoAspectRatio: '9:16',
      contentVideoAudioRole: 'voiceover',
      contentVideoGenerationMode: 'split',
      modelOverrides: {},
      outlineData: { type: 'article', style: `风格${style}`, thumbnail_card: { index: 0, type: 'thumbnail', content: `${title}封面` } },
      finalContent: null,
    },
  };
}

const RECORDS = [articleRecord('article-a', '清单文章', '清单', 1), articleRecord('article-b', '第二篇文章', '第二篇', 2), articleRecord('article-c', '断网文章', '断网', 3)];

const gateway = await startGateway();
const settingsFile = join(dataDir, 'settings.env');
writeFileSync(settingsFile, `RELAYDOCK_API_BASE=http://127.0.0.1:${gateway.port}/v1/tessellarium\n`);
const invoke = (command, args) =>
  JSON.parse(execFileSync(options.invoke, ['--data-dir', dataDir, command, JSON.stringify(args)], { encoding: 'utf8' }));
const stored = (id) => invoke('db_list_history', { request: {} }).find((record) => record.id === id);
function seedLocalHistory(seeded) {
  if (localStorage.getItem('seeded')) return;
  localStorage.setItem('seeded', '1');
  localStorage.setItem('tessellarium_creation_history', JSON.stringify(seeded));
}

const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile]);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 1000 }, colorScheme: 'light' });
  await context.addInitScript(injectedShell, `http://127.0.0.1:${gateway.port}/files/`);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  await context.addInitScript(seedLocalHistory, RECORDS);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  acceptDialogs(page);
  runner.onFailure = () => page.screenshot({ path: join(options.out, 'article-kept-at-failure.png'), fullPage: true });
  const editor = page.getByLabel('文章编辑器');
  const blockAreas = editor.locator('textarea.article-block-text');
  const blockTexts = () => blockAreas.evaluateAll((areas) => areas.map((area) => area.value));
  const titleInput = page.getByLabel('文章标题');
  const publish = page.getByRole('button', { name: '去发布' });
  const downloadAll = page.getByRole('button', { name: '一键下载' });
  // The header names the state the creation opens in.
  const open = async (title, state = '创作完成') => {
    await page.locator('.recent-entry', { hasText: title }).click();
    await page.getByRole('heading', { name: state, exact: true }).waitFor();
  };

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  await eventually(() => assert.equal(invoke('db_list_history', { request: {} }).length, RECORDS.length));
  await page.waitForTimeout(500);

  await step('the first article opens with its copy', async () => {
    await open('清单文章');
    await eventually(async () => assert.equal(await titleInput.inputValue(), '清单的力量'));
    assert.deepEqual(await blockTexts(), ['## 为什么要写清单', '第一行', '最后一段正文。']);
  });

  // The web backend's AI edit, held until the test answers it.
  let answerRewrite = null;
  await page.route('**/api/outline/modify', (route) => {
    answerRewrite = (modified_text) => route.fulfill({ json: { modified_text } });
  });

  await step('a block rewrite answered after another creation was opened lands in neither', async () => {
    const paragraph = blockAreas.nth(1);
    await paragraph.click();
    await page.keyboard.press('End');
    for (let count = 0; count < 3; count += 1) await page.keyboard.press('Shift+ArrowLeft');
    await editor.getByTitle('AI 改写这一块').nth(1).click();
    const overlay = page.getByRole('group', { name: '改写选中文字' });
    await overlay.getByRole('textbox').fill('换个说法');
    await overlay.getByRole('button', { name: '确定修改' }).click();
    await eventually(() => assert.ok(answerRewrite));

    await open('第二篇文章');
    await eventually(async () => assert.deepEqual(await blockTexts(), ['第二篇的第一段。', '第二篇的第二段。']));
    assert.equal(await page.getByRole('group', { name: '改写选中文字' }).count(), 0);
    // Once the answer has reached the page and the page has settled.
    const answered = page.waitForEvent('requestfinished', (request) => request.url().endsWith('/api/outline/modify'));
    await answerRewrite('A rewritten body');
    await answered;
    await bridgeSettled(page);
    assert.deepEqual(await blockTexts(), ['第二篇的第一段。', '第二篇的第二段。']);
    await eventually(() => assert.match(stored('article-b').snapshot.finalContent?.articleEditorContent ?? '', /第二篇的第二段/));
    for (const id of ['article-a', 'article-b']) assert.doesNotMatch(JSON.stringify(stored(id)), /A rewritten body/);
    assert.match(stored('article-a').snapshot.finalContent.articleEditorContent, /^## 为什么要写清单\n\n第一行\n\n/);
  });

  const noErrorText = (text) => assert.doesNotMatch(text, /network_error|error sending|127\.0\.0\.1/);
  // What the user edits and publishes; a failed item keeps its failure as its state.
  const storedContent = (id) => JSON.stringify({ ...stored(id).snapshot.finalContent, mediaItems: undefined });

  await step('with the gateway unreachable the copy fails as a message with a retry; nothing is written or publishable', async () => {
    gateway.down();
    await open('断网文章');
    const failure = page.locator('.copy-error[role="alert"]');
    await failure.waitFor();
    assert.match(await failure.innerText(), /network_error/);
    await failure.getByRole('button', { name: '重试' }).waitFor();
    for (const text of await blockTexts()) assert.equal(text, '');
    assert.equal(await titleInput.inputValue(), '');
    assert.ok(await publish.isDisabled());
    assert.ok(await downloadAll.isDisabled());
    await page.locator('.article-thumbnail-failed').getByRole('button', { name: '重新生成' }).waitFor();
    noErrorText(storedContent('article-c'));
  });

  await step('a typed title survives a retry that fails again, and going back and forward writes no error text', async () => {
    await titleInput.fill('自己写的标题');
    await page.locator('.copy-error').getByRole('button', { name: '重试' }).click();
    await page.locator('.copy-error[role="alert"]').waitFor();
    assert.equal(await titleInput.inputValue(), '自己写的标题');
    assert.ok(await publish.isDisabled());
    await page.getByRole('button', { name: '返回修改' }).click();
    await page.getByRole('button', { name: '下一步' }).click();
    await page.locator('.copy-error[role="alert"]').waitFor();
    for (const text of await blockTexts()) assert.equal(text, '');
    assert.ok(await publish.isDisabled());
    noErrorText(storedContent('article-c'));
  });

  await step('once the gateway is back, the retries write the article and draw the thumbnail', async () => {
    await gateway.up();
    await page.locator('.copy-error').getByRole('button', { name: '重试' }).click();
    await eventually(async () => assert.deepEqual(await blockTexts(), ['恢复连接后写成的正文。']));
    assert.equal(await titleInput.inputValue(), '断网后的文章');
    assert.equal(await page.locator('.copy-error').count(), 0);
    await page.locator('.article-thumbnail-failed').getByRole('button', { name: '重新生成' }).click();
    await page.getByRole('img', { name: '封面图' }).waitFor();
    await eventually(async () => assert.ok(await publish.isEnabled()));
    assert.ok(await downloadAll.isEnabled());
  });

  await step('the page ran without script errors', async () => {
    // The failed copy and thumbnail log the gateway's refusal.
    assert.deepEqual(pageErrors.filter((message) => !message.startsWith('Error: network_error:')), []);
  });
} finally {
  await browser.close();
  child.stdin.end();
  gateway.close();
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`${results.passed} passed, ${results.failed} failed`);
}
process.exitCode = results.failed === 0 ? 0 : 1;

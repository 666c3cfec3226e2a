// The article at step 3 in Chromium against the real core: page-harness runs
// the bridge's commands against a loopback gateway that writes the copy and
// the prompts and draws every image. The editor cuts the article into blocks,
// inserts cards and illustrations, and the preview beside it shows the
// publish form in the chosen theme.
//   node article_editor.mjs --harness PATH --invoke PATH --frontend DIR --out DIR [--screens DIR]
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
    screens: { type: 'string' },
  },
});

const ARTICLE = [
  '## 为什么要写清单',
  '',
  '清单让复杂的事情变得可以检查。第一段正文。',
  '',
  '{{TS_IMG_1}}',
  '',
  '> 好的清单短而准。',
  '',
  '- 写下步骤',
  '- 逐项核对',
  '',
  '最后一段正文。',
].join('\n');

const dataDir = mkdtempSync(join(tmpdir(), 'tess-article-'));
// A 16:9 picture as an image model would answer it, drawn by ffmpeg.
const picturePath = join(dataDir, 'picture.png');
execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x180', '-frames:v', '1', picturePath]);
const PICTURE_PNG = readFileSync(picturePath).toString('base64');
mkdirSync(options.out, { recursive: true });
const screens = options.screens ?? options.out;
mkdirSync(screens, { recursive: true });

async function startGateway() {
  const log = { images: [], skills: [] };
  const server = await serveLoopback(({ request, response, url, body, json }) => {
    const base = '/v1/tessellarium';
    if (request.method === 'POST' && url.pathname === `${base}/api/skills/execute`) {
      const { skillId, params } = JSON.parse(body);
      log.skills.push(skillId);
      const content =
        skillId === 'tessellarium.copywriting'
          ? `<title>清单的力量</title><abstract>一篇讲清单的文章</abstract><article>${ARTICLE}</article>`
          : JSON.stringify({ prompt: `画面：${params.content?.content ?? '场景'}` });
      json({ result: { choices: [{ message: { content } }] } });
    } else if (request.method === 'POST' && url.pathname === `${base}/images/generations`) {
      // The native side appends the canvas note; the first line is the skill's prompt.
      log.images.push(JSON.parse(body).prompt.split('\n')[0]);
      setTimeout(() => json({ data: [{ b64_json: PICTURE_PNG }] }), 150);
    } else if (!serveLocalFile(url, response)) {
      response.writeHead(404);
      response.end();
    }
  });
  return { port: server.address().port, log, close: () => server.close() };
}

const at = '2026-01-01T08:00:00.000Z';
const RECORD = {
  recordKind: 'creation',
  id: 'article-1',
  title: '清单文章',
  type: 'article',
  status: 'idle',
  unread: false,
  createdAt: at,
  updatedAt: at,
  snapshot: {
    currentStep: 3,
    shortDramaSubStep: 1,
    inputContent: '清单文章',
    contentType: 'article',
    inputFiles: [],
    inputImages: [],
    inputAudios: [],
    posterAspectRatio: 'custom',
    contentVideoAspectRatio: '9:16',
    contentVideoAudioRole: 'voiceover',
    contentVideoGenerationMode: 'split',
    modelOverrides: {},
    outlineData: {
      type: 'article',
      style: '简洁',
      thumbnail_card: { index: 0, type: 'thumbnail', content: '清单封面' },
      illustrations: [{ index: 1, marker: '{{TS_IMG_1}}', type: 'framework', content: '清单流程图' }],
    },
    finalContent: null,
  },
};

const gateway = await startGateway();
const settingsFile = join(dataDir, 'settings.env');
writeFileSync(settingsFile, `RELAYDOCK_API_BASE=http://127.0.0.1:${gateway.port}/v1/tessellarium\n`);
const invoke = (command, args) =>
  JSON.parse(execFileSync(options.invoke, ['--data-dir', dataDir, command, JSON.stringify(args)], { encoding: 'utf8' }));
const savedContent = () => invoke('db_list_history', { request: {} }).find((record) => record.id === RECORD.id)?.snapshot.finalContent;
function seedLocalHistory(seeded) {
  if (localStorage.getItem('seeded')) return;
  localStorage.setItem('seeded', '1');
  localStorage.setItem('tessellarium_creation_history', JSON.stringify(seeded));
}

const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile]);
const origin = `http://127.0.0.1:${port}`;
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 1000 }, colorScheme: 'light' });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  await context.addInitScript(injectedShell, `http://127.0.0.1:${gateway.port}/files/`);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  await context.addInitScript(seedLocalHistory, [RECORD]);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  acceptDialogs(page);
  const shot = async (name, path = options.out) => {
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(path, `article-editor-${name}.png`), fullPage: true });
  };
  // The frame scrolls inside its own panes; a tall window shows the whole article.
  const wholeShot = async (name) => {
    await page.setViewportSize({ width: 1440, height: 2000 });
    await page.evaluate(() => document.querySelectorAll('*').forEach((element) => element.scrollTop && (element.scrollTop = 0)));
    await shot(name, screens);
    await page.setViewportSize({ width: 1440, height: 1000 });
  };
  runner.onFailure = () => shot('at-failure');
  const editor = page.getByLabel('文章编辑器');
  const preview = page.locator('article.ts-article-content');
  const blockAreas = editor.locator('textarea.article-block-text');
  const open = async () => {
    await page.locator('.recent-entry', { hasText: RECORD.title }).click();
    await page.locator('.results-head h1').waitFor();
  };
  const chooseTheme = async (label) => {
    await page.click('.article-theme-picker > button');
    await page.click(`role=menuitemradio[name="${label}"]`);
  };

  await page.goto(`${origin}/?lng=zh`);
  await eventually(() => assert.equal(invoke('db_list_history', { request: {} }).length, 1));
  await page.waitForTimeout(500);

  await step('the article opens as blocks beside its preview, thumbnail and illustration drawn', async () => {
    await open();
    await eventually(async () => assert.equal(await page.getByLabel('文章标题').inputValue(), '清单的力量'));
    assert.equal(await page.getByLabel('文章概述').inputValue(), '一篇讲清单的文章');
    assert.deepEqual(await blockAreas.evaluateAll((areas) => areas.map((area) => area.value)), [
      '## 为什么要写清单',
      '清单让复杂的事情变得可以检查。第一段正文。',
      '> 好的清单短而准。',
      '- 写下步骤\n- 逐项核对',
      '最后一段正文。',
    ]);
    await eventually(async () => assert.equal(await page.getByTestId('illustration-1').getAttribute('data-status'), 'completed'), 300);
    await page.getByRole('img', { name: '封面图' }).waitFor();
    await preview.getByRole('img', { name: '正文插图 1' }).waitFor();
    assert.deepEqual([...gateway.log.images].sort(), ['画面：清单封面', '画面：清单流程图'].sort());
  });

  await step('typing into a block keeps its text area and focus, and the preview follows', async () => {
    const paragraph = blockAreas.nth(1);
    await paragraph.click();
    await page.keyboard.press('End');
    await paragraph.evaluate((area) => (area.dataset.probe = 'same'));
    await page.keyboard.type('再补一句。');
    assert.equal(await paragraph.inputValue(), '清单让复杂的事情变得可以检查。第一段正文。再补一句。');
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.probe), 'same');
    await preview.getByText('第一段正文。再补一句。').waitFor();
  });

  await step('a style switch turns the quote into a heading', async () => {
    await editor.getByLabel('切换文本样式').nth(2).selectOption({ label: '二级标题' });
    assert.equal(await blockAreas.nth(2).inputValue(), '## 好的清单短而准。');
    await preview.getByRole('heading', { name: '好的清单短而准。', level: 2 }).waitFor();
  });

  await step('a card inserted after the first paragraph stands between it and the illustration', async () => {
    await editor.getByTitle('在这里插入内容').nth(2).click();
    await shot('insert-menu', screens);
    await page.getByRole('menuitem', { name: /金句卡/ }).click();
    await editor.locator('.article-component-block[data-kind="quote"]').waitFor();
    await preview.locator('.ts-quote-card').waitFor();
    const order = await editor.locator('.article-block').evaluateAll((blocks) =>
      blocks.map((block) => block.dataset.kind ?? block.dataset.testid ?? 'text'),
    );
    assert.deepEqual(order.slice(0, 4), ['text', 'text', 'quote', 'illustration-1']);
    const body = editor.locator('.article-component-block[data-kind="quote"] textarea');
    await body.fill('清单是写给未来的自己。');
    await preview.locator('.ts-quote-card', { hasText: '清单是写给未来的自己。' }).waitFor();
  });

  // No web backend serves the AI edits here; the test answers them inside the browser.
  const aiEdits = [];
  await page.route('**/api/outline/modify', async (route) => {
    const body = JSON.parse(route.request().postData());
    aiEdits.push(body);
    const modified_text =
      body.target_type === 'article_component_design'
        ? '好的，设计如下：{"layout":"black_pills","accent":"#E4572E","soft":"#FFF1EC","ink":"#2B2B2B","primary_text":"觉得有用就点个赞","actions":["点赞","在看"]}'
        : '最后补一句话。';
    await route.fulfill({ json: { modified_text } });
  });

  await step('an AI-designed engagement component goes in from the design the AI answers', async () => {
    await editor.getByTitle('在这里插入内容').last().click();
    await page.getByRole('menuitem', { name: /AI 设计互动/ }).click();
    await editor.locator('.article-component-block[data-kind="ai-engagement"]').waitFor();
    const component = preview.locator('.ts-ai-component', { hasText: '觉得有用就点个赞' });
    await component.waitFor();
    assert.equal(await component.getAttribute('data-ai-layout'), 'black_pills');
    const sent = aiEdits.at(-1);
    assert.equal(sent.target_type, 'article_component_design');
    assert.equal(JSON.parse(sent.context).component_type, 'engagement');
    assert.match(sent.original_text, /^## 为什么要写清单/);
  });

  await step('a selected phrase is rewritten by the AI and nothing else changes', async () => {
    const paragraph = blockAreas.nth(1);
    await paragraph.click();
    await page.keyboard.press('End');
    for (let count = 0; count < 5; count += 1) await page.keyboard.press('Shift+ArrowLeft');
    await editor.getByTitle('AI 改写这一块').nth(1).click();
    const overlay = page.getByRole('group', { name: '改写选中文字' });
    await overlay.getByRole('textbox').fill('换个说法');
    await overlay.getByRole('button', { name: '确定修改' }).click();
    await overlay.waitFor({ state: 'detached' });
    assert.equal(await paragraph.inputValue(), '清单让复杂的事情变得可以检查。第一段正文。最后补一句话。');
    assert.equal(aiEdits.at(-1).original_text, '再补一句。');
    await preview.getByText('第一段正文。最后补一句话。').waitFor();
  });

  await step('an illustration inserted by hand waits for its prompt, and the article is saved meanwhile', async () => {
    const drawn = gateway.log.images.length;
    await editor.getByTitle('在这里插入内容').nth(-2).click();
    await page.getByRole('menuitem', { name: /正文插图/ }).click();
    const card = page.getByTestId('illustration-2');
    await card.waitFor();
    assert.equal(await card.getAttribute('data-status'), 'pending');
    await card.getByText('保存提示词后会生成图片').waitFor();
    const prompt = await card.getByLabel('正文插图 2 提示词').inputValue();
    assert.match(prompt, /^用途：解释当前位置附近的关键观点/);
    assert.match(prompt, /参考文本：[\s\S]*最后一段正文。\n\.\.\.\n<section class="ts-ai-component/);
    await eventually(() => {
      const saved = savedContent();
      assert.match(saved.articleEditorContent, /最后一段正文。\n\n\{\{TS_IMG_2\}\}/);
      assert.doesNotMatch(saved.articleContent, /TS_IMG/);
      assert.match(saved.articleContent, /alt="正文插图 1"/);
    });
    assert.equal(gateway.log.images.length, drawn);
  });

  await step('saving its prompt generates it through the gateway', async () => {
    const card = page.getByTestId('illustration-2');
    await card.getByLabel('正文插图 2 提示词').fill('一张清单核对的流程图');
    await card.getByRole('button', { name: '保存并生成' }).click();
    await eventually(async () => assert.equal(await card.getAttribute('data-status'), 'completed'), 300);
    assert.equal(gateway.log.images.at(-1), '画面：一张清单核对的流程图');
    await card.getByText('提示词已保存').waitFor();
    await preview.getByRole('img', { name: '正文插图 2' }).waitFor();
    await eventually(() => assert.match(savedContent().articleContent, /alt="正文插图 2"/));
  });

  await step('one illustration is drawn again from its saved prompt', async () => {
    const drawn = gateway.log.images.length;
    const card = page.getByTestId('illustration-1');
    await card.getByTitle('按已保存提示词重新生成').click();
    await eventually(() => assert.deepEqual(gateway.log.images.slice(drawn), ['画面：清单流程图']));
    await eventually(async () => assert.equal(await card.getAttribute('data-status'), 'completed'), 300);
    assert.equal(await page.getByTestId('illustration-2').getAttribute('data-status'), 'completed');
  });

  await step('the preview draws h2 in two themes with their own computed styles', async () => {
    const h2Style = () =>
      preview.locator('h2').first().evaluate((h2) => {
        const style = getComputedStyle(h2);
        return { color: style.color, background: style.backgroundColor, display: style.display };
      });
    await chooseTheme('默认');
    assert.deepEqual(await h2Style(), { color: 'rgb(17, 24, 39)', background: 'rgb(239, 246, 255)', display: 'block' });
    await wholeShot('default');
    await chooseTheme('公众号绿');
    assert.deepEqual(await h2Style(), { color: 'rgb(255, 255, 255)', background: 'rgb(7, 193, 96)', display: 'table' });
    assert.equal(await preview.locator('.ts-quote-card').evaluate((card) => getComputedStyle(card).borderTopColor), 'rgb(7, 193, 96)');
    await wholeShot('wechat-green');
  });

  await step('the styled copy reads back as inline-styled HTML and plain text', async () => {
    await page.getByRole('button', { name: '复制', exact: true }).click();
    await page.getByRole('button', { name: '已复制' }).waitFor();
    const copied = await page.evaluate(async () => {
      const [item] = await navigator.clipboard.read();
      const html = await (await item.getType('text/html')).text();
      const text = await (await item.getType('text/plain')).text();
      const article = new DOMParser().parseFromString(html, 'text/html').body.querySelector('article');
      return {
        text,
        unstyled: [...article.querySelectorAll('*')].filter((element) => !element.getAttribute('style')).length,
        h2: article.querySelector('h2').getAttribute('style'),
        images: [...article.querySelectorAll('img')].map((image) => image.getAttribute('alt')),
        aiClasses: article.querySelectorAll('.ts-ai-component').length,
        engagement: [...article.querySelectorAll('section')].find((section) => section.textContent.includes('觉得有用就点个赞'))?.getAttribute('style'),
      };
    });
    assert.match(copied.text, /清单是写给未来的自己。/);
    assert.equal(copied.unstyled, 0);
    assert.match(copied.h2, /background-color:rgb\(7, 193, 96\);/);
    assert.deepEqual(copied.images, ['正文插图 1', '正文插图 2']);
    assert.equal(copied.aiClasses, 0);
    assert.match(copied.engagement, /background:#FFF1EC;border:1px solid #E4572E;border-radius:10px$/);
  });

  await step('after a reload the article reopens with its illustrations in place and generates nothing', async () => {
    const before = { images: gateway.log.images.length, skills: gateway.log.skills.length };
    await page.reload();
    await bridgeSettled(page);
    await open();
    await page.getByTestId('illustration-2').waitFor();
    assert.equal(await page.getByTestId('illustration-2').getAttribute('data-status'), 'completed');
    await editor.locator('.article-component-block[data-kind="quote"]').waitFor();
    await bridgeSettled(page);
    assert.deepEqual({ images: gateway.log.images.length, skills: gateway.log.skills.length }, before);
  });

  await step('deleting an illustration removes its card, its marker and its place in the outline', async () => {
    await page.getByTestId('illustration-2').getByTitle('删除这张正文插图').click();
    await page.getByTestId('illustration-2').waitFor({ state: 'detached' });
    await eventually(() => {
      const record = invoke('db_list_history', { request: {} }).find((entry) => entry.id === RECORD.id);
      assert.doesNotMatch(record.snapshot.finalContent.articleEditorContent, /TS_IMG_2/);
      assert.deepEqual(record.snapshot.outlineData.illustrations.map((entry) => entry.index), [1]);
    });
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
process.exitCode = results.failed === 0 ? 0 : 1;

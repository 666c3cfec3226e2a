// The trends screen in Chromium against the real core: page-harness reads a
// trend configuration whose sources are feeds on a loopback server.
//   node trends_flow.mjs --harness PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { eventually, injectedShell, launchChromium, startHarness, stepRunner, collectPageErrors } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

function rss(items) {
  const entries = items
    .map(
      ({ title, link, description }) =>
        `<item><title>${title}</title><link>${link}</link><description>${description}</description></item>`,
    )
    .join('');
  return `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>t</title>${entries}</channel></rss>`;
}

// Two feeds and the article page the first feed links to; every link stays on loopback.
function startFeeds() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const pages = {
      '/tech.xml': [
        'application/rss+xml',
        rss([
          { title: '开源编译器发布新版本', link: `${origin}/article`, description: '编译速度提升一倍' },
          { title: '可疑的链接', link: 'javascript:alert(1)', description: '不该被打开' },
        ]),
      ],
      '/world.xml': ['application/rss+xml', rss([{ title: '世界新闻一则', link: `${origin}/world`, description: '' }])],
      '/article': ['text/html; charset=utf-8', '<html><body><article><p>文章正文：编译器的新版本带来了增量编译。</p></article></body></html>'],
    };
    const page = pages[request.url];
    response.writeHead(page ? 200 : 404, { 'Content-Type': page ? page[0] : 'text/plain' });
    response.end(page ? page[1] : '');
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ origin: `http://127.0.0.1:${server.address().port}`, requests, close: () => server.close() }));
  });
}

const dataDir = mkdtempSync(join(tmpdir(), 'tess-trends-'));
mkdirSync(options.out, { recursive: true });
const feeds = await startFeeds();
const configFile = join(dataDir, 'trend_sources.json');
writeFileSync(
  configFile,
  JSON.stringify({
    categories: [
      { id: 'tech', name: '科技', tone: 'sky' },
      { id: 'world', name: '国际', tone: 'emerald' },
    ],
    sources: [
      { id: 'loop_tech', name: '环回科技', category: 'tech', url: `${feeds.origin}/tech.xml`, prefer_json: false },
      { id: 'loop_world', name: '环回国际', category: 'world', url: `${feeds.origin}/world.xml`, prefer_json: false },
      { id: 'loop_gone', name: '环回失联', category: 'world', url: `${feeds.origin}/gone.xml`, prefer_json: false },
    ],
  }),
);
const cookieFile = join(dataDir, 'cookies.txt');
writeFileSync(cookieFile, '# Netscape HTTP Cookie File\n.youtube.com\tTRUE\t/\tTRUE\t0\tPREF\tf6=8\n.youtube.com\tTRUE\t/\tTRUE\t0\tSID\tabc\n');

const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, dataDir, ['--trend-config', configFile]);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, colorScheme: 'light' });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: `http://127.0.0.1:${port}` });
  await context.addInitScript(injectedShell);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  const shot = async (name) => {
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(options.out, `trends-${name}.png`) });
  };
  runner.onFailure = () => shot('at-failure');

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  await page.getByRole('button', { name: '热门资讯' }).click();

  await step('the loopback sources show as cards under their category tabs', async () => {
    await page.getByRole('heading', { name: '环回科技' }).waitFor();
    const tabs = await page.getByRole('tab').allTextContents();
    assert.deepEqual(tabs, ['科技 1', '国际 1']);
    assert.equal(await page.getByRole('heading', { name: '环回国际' }).count(), 0);
    await page.getByRole('tab', { name: /国际/ }).click();
    await page.getByRole('heading', { name: '环回国际' }).waitFor();
    await page.getByRole('tab', { name: /科技/ }).click();
    await shot('screen');
  });

  await step('a failed source leaves the other cards, and feed titles are bidi-isolated', async () => {
    assert.equal(await page.getByText('暂无资讯源').count(), 0);
    const isolation = await page
      .locator('.trend-item-title')
      .first()
      .evaluate((title) => getComputedStyle(title).unicodeBidi);
    assert.equal(isolation, 'isolate');
  });

  await step('search filters the items, and a javascript: item is plain text', async () => {
    const suspicious = page.locator('.trend-item', { hasText: '可疑的链接' });
    assert.equal(await suspicious.locator('button.trend-item-title').count(), 0);
    assert.equal(await suspicious.locator('a').count(), 0);
    const search = page.getByPlaceholder('搜索标题、摘要或来源');
    await search.fill('编译速度');
    await eventually(async () => assert.equal(await page.locator('.trend-item').count(), 1));
    await search.fill('');
  });

  await step('the preview frames a web link and copies it; the original opens in a new window', async () => {
    const item = page.locator('.trend-item', { hasText: '开源编译器发布新版本' });
    const original = item.getByRole('link', { name: '原文' });
    assert.equal(await original.getAttribute('href'), `${feeds.origin}/article`);
    assert.equal(await original.getAttribute('target'), '_blank');
    await item.locator('button.trend-item-title').click();
    const frame = page.frameLocator('iframe[title="原文预览"]');
    await frame.getByText('文章正文：编译器的新版本带来了增量编译。').waitFor();
    await shot('preview');
    await page.getByRole('button', { name: '复制链接' }).click();
    await eventually(async () => assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${feeds.origin}/article`));
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('iframe').count(), 0);
  });

  await step('the settings panel imports a cookie file and saves it', async () => {
    await page.getByRole('button', { name: '私有源 Cookie' }).click();
    await page.getByLabel('YouTube 导入文件').setInputFiles(cookieFile);
    await eventually(async () => assert.equal(await page.getByRole('textbox', { name: 'YouTube', exact: true }).inputValue(), 'PREF=f6=8; SID=abc'));
    await page.getByLabel('缓存分钟数').fill('45');
    await shot('settings');
    await page.getByRole('button', { name: '保存' }).click();
    await page.getByText('已保存到本地。').waitFor();
    const stored = await page.evaluate(() => ({
      cookies: JSON.parse(localStorage.getItem('tessellarium_trend_cookies')),
      settings: JSON.parse(localStorage.getItem('tessellarium_trend_settings')),
    }));
    assert.equal(stored.cookies.youtube, 'PREF=f6=8; SID=abc');
    assert.equal(stored.settings.cacheTtlMinutes, 45);
    assert.equal(await page.locator('.trend-badge').textContent(), '1');
    await page.getByRole('button', { name: '关闭预览' }).click();
  });

  await step('"use as inspiration" opens step 1 with the item and its article text', async () => {
    await page.locator('.trend-item', { hasText: '开源编译器发布新版本' }).getByRole('button', { name: '用作灵感' }).click();
    const composer = page.getByRole('textbox', { name: /小红书图文主题/ });
    await composer.waitFor();
    const text = await composer.evaluate((area) => area.innerText);
    for (const line of [
      '热点来源：环回科技',
      '热点标题：开源编译器发布新版本',
      '摘要：编译速度提升一倍',
      '原文摘录：',
      '文章正文：编译器的新版本带来了增量编译。',
      `链接：${feeds.origin}/article`,
      '请基于这个热点，帮我提炼一个适合当前创作类型的选题和内容方向。',
    ]) {
      assert.ok(text.includes(line), `missing "${line}" in ${text}`);
    }
    assert.ok(feeds.requests.includes('/article'));
    await shot('hand-off');
  });

  await step('the page ran without script errors', async () => {
    assert.deepEqual(pageErrors, []);
  });
} finally {
  await browser.close();
  child.stdin.end();
  feeds.close();
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`${results.passed} passed, ${results.failed} failed`);
}

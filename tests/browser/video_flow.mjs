// The video tools screen in Chromium against the real core: page-harness
// runs the bundled yt-dlp and ffmpeg of --resource-dir against a page and a
// clip served on loopback.
//   node video_flow.mjs --harness PATH --resource-dir DIR --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { eventually, injectedShell, launchChromium, startHarness, stepRunner, collectPageErrors, serveLocalFile, BROWSER_GATEWAY_KEY, savedGatewayKey } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    'resource-dir': { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

const tools = join(options['resource-dir'], 'bin', 'linux-x86_64');
const dataDir = mkdtempSync(join(tmpdir(), 'tess-video-'));
mkdirSync(options.out, { recursive: true });

// A one-second clip with sound, and a small picture for the thumbnail.
const clipFile = join(dataDir, 'clip.mp4');
const thumbFile = join(dataDir, 'thumb.png');
const ffmpeg = (...args) => execFileSync(join(tools, 'ffmpeg'), ['-v', 'error', '-y', ...args]);
ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=320x180:rate=10', '-f', 'lavfi', '-i', 'sine', '-t', '1', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', clipFile);
ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=320x180', '-frames:v', '1', thumbFile);
const clip = readFileSync(clipFile);

// The video page (its JSON-LD names the clip), the clip, the thumbnail, and
// "/files/" standing in for the shell's asset protocol.
function startSite() {
  const server = createServer((request, response) => {
    const origin = `http://127.0.0.1:${server.address().port}`;
    const url = new URL(request.url, origin);
    if (url.pathname === '/watch.html') {
      const video = {
        '@context': 'https://schema.org',
        '@type': 'VideoObject',
        name: '环回测试视频',
        description: '一段一秒钟的测试片段<script>',
        thumbnailUrl: `${origin}/thumb.png`,
        duration: 'PT1S',
        contentUrl: `${origin}/clip.mp4`,
        uploadDate: '2024-01-01',
      };
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(`<html><head><title>x</title><script type="application/ld+json">${JSON.stringify(video)}</script></head><body></body></html>`);
    } else if (url.pathname === '/clip.mp4') {
      response.writeHead(200, { 'Content-Type': 'video/mp4' });
      response.end(clip);
    } else if (url.pathname === '/thumb.png') {
      response.writeHead(200, { 'Content-Type': 'image/png' });
      response.end(readFileSync(thumbFile));
    } else if (!serveLocalFile(url, response)) {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() }));
  });
}

const site = await startSite();
const pageLink = `${site.origin}/watch.html`;
const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, join(dataDir, 'data'), ['--resource-dir', options['resource-dir']]);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, colorScheme: 'light' });
  await context.addInitScript(injectedShell, `${site.origin}/files/`);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  const shot = async (name) => {
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(options.out, `video-${name}.png`), fullPage: true });
  };
  runner.onFailure = () => shot('at-failure');

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  await page.getByRole('button', { name: '视频解析' }).click();
  const input = page.getByRole('textbox', { name: '视频解析', exact: true });
  const card = page.getByRole('article');

  await step('a pasted share text shows its link and that no cookie matched', async () => {
    await input.fill(`【环回测试视频】 ${pageLink}， 复制此链接，打开看看`);
    await page.getByText(`没有匹配到这个平台的 Cookie，公开视频仍可能可解析。 · ${pageLink}`).waitFor();
  });

  await step('parsing with the real yt-dlp shows the video as text, with its stored thumbnail', async () => {
    await page.getByRole('button', { name: '解析', exact: true }).click();
    await card.getByRole('heading', { name: '环回测试视频' }).waitFor({ timeout: 60_000 });
    await card.getByText('0:01').waitFor();
    assert.equal(await card.locator('.video-description').textContent(), '一段一秒钟的测试片段<script>');
    assert.equal(await card.locator('script').count(), 0);
    const thumbnail = card.locator('img');
    const src = await thumbnail.getAttribute('src');
    assert.ok(src.startsWith(`${site.origin}/files/`), src);
    assert.match(decodeURIComponent(src), /\/uploads\/video-thumb-\d+\.png$/);
    await eventually(async () => assert.ok(await thumbnail.evaluate((image) => image.complete && image.naturalWidth === 320)));
    await shot('parsed');
  });

  await step('downloading puts the clip into the cache and offers to open it', async () => {
    await card.getByRole('button', { name: '下载到本地' }).click();
    await card.getByRole('button', { name: '打开本地文件' }).waitFor({ timeout: 60_000 });
    const folder = join(dataDir, 'data', 'video-tools');
    await card.getByText(`任务状态: completed · 保存位置: ${folder}`).waitFor();
    const files = readdirSync(folder).filter((name) => name.endsWith('.mp4'));
    assert.equal(files.length, 1);
    assert.deepEqual(readFileSync(join(folder, files[0])), clip);
    await card.getByRole('button', { name: '打开本地文件' }).click();
    await page.waitForTimeout(300);
    assert.equal(await page.getByRole('alert').count(), 0);
    await shot('downloaded');
  });

  await step('the cookie button opens the shared cookie panel; a saved cookie shows on the badge', async () => {
    await page.getByRole('button', { name: '私有源 Cookie' }).click();
    const panel = page.getByRole('dialog', { name: '私有源 Cookie' });
    await panel.getByText('配置视频解析共用的平台 Cookie；RSSHub 设置只在热门资讯中使用。').waitFor();
    await panel.getByRole('textbox', { name: 'B站', exact: true }).fill('SESSDATA=abc');
    await panel.getByRole('button', { name: '保存' }).click();
    await panel.getByText('已保存到本地。').waitFor();
    await shot('cookies');
    await panel.getByRole('button', { name: '关闭预览' }).click();
    assert.equal(await page.locator('.video-cookie-badge').textContent(), '1');
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('tessellarium_trend_cookies'))).bilibili, 'SESSDATA=abc');
  });

  await step('sending it to video creation opens step 1 with the material and two attachments', async () => {
    const folder = join(dataDir, 'data', 'video-tools');
    const downloaded = readdirSync(folder).find((name) => name.endsWith('.mp4'));
    await card.getByRole('button', { name: '发送到视频生成' }).click();
    const composer = page.locator('.composer-area');
    await composer.waitFor();
    const text = await composer.evaluate((area) => area.innerText);
    for (const line of [
      '视频解析素材：',
      '标题：环回测试视频',
      '时长：0分1秒',
      '简介：一段一秒钟的测试片段<script>',
      '文案：',
      `原链接：${pageLink}`,
      // By its name alone: the text goes to the gateway, which must not learn the path.
      `参考视频文件：${downloaded}`,
      '请基于这个视频素材，提炼适合口播视频生成的选题、脚本和画面方向。',
    ]) {
      assert.ok(text.includes(line), `missing "${line}" in ${text}`);
    }
    // The attachments are offered for "@" mentions, the downloaded file first.
    await composer.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('@');
    const mentions = page.getByRole('menu', { name: '可能 @ 的内容' });
    await mentions.waitFor();
    await shot('hand-off');
    const items = await mentions.getByRole('menuitem').allInnerTexts();
    assert.deepEqual(items.map((item) => item.split('\n').pop()), ['@视频1', '@链接1']);
  });

  await step('in English the screen shows the same video under English labels', async () => {
    await page.goto(`http://127.0.0.1:${port}/?lng=en`);
    await page.getByRole('button', { name: 'Video Parser' }).click();
    await page.getByRole('textbox', { name: 'Video Parser', exact: true }).fill(pageLink);
    await page.getByText(`No matching saved cookie found. Public videos may still work. · ${pageLink}`).waitFor();
    await page.getByRole('button', { name: 'Parse', exact: true }).click();
    await card.getByRole('heading', { name: '环回测试视频' }).waitFor({ timeout: 60_000 });
    await card.getByRole('button', { name: 'Download locally' }).waitFor();
    await card.getByText('Copy', { exact: true }).waitFor();
    await shot('parsed-en');
  });

  await step('the page ran without script errors', async () => {
    assert.deepEqual(pageErrors, []);
  });
} finally {
  await browser.close();
  child.stdin.end();
  site.close();
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`${results.passed} passed, ${results.failed} failed`);
}

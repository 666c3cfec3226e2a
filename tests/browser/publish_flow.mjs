// Step 4 in Chromium against the real core: an article with a picture in the
// media cache is published. upload_asset_to_r2 runs in page-harness against a
// loopback gateway (presign, PUT, complete); the publish POST, addressed to
// the shipped service origin, is carried by the test to its own loopback
// publishing service, which records what it receives.
//   node publish_flow.mjs --harness PATH --invoke PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { collectPageErrors, eventually, injectedShell, launchChromium, startHarness, stepRunner, serveLoopback, BROWSER_GATEWAY_KEY, savedGatewayKey } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    invoke: { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

const SHIPPED_SERVICE = 'http://127.0.0.1:8000';
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAMAAAAECAIAAADETxJQAAAAF0lEQVR42mP4z8DwHwkzMDIwMqDzGBgAgW4H/WYwxHwAAAAASUVORK5CYII=',
  'base64',
);
// The key stands in the template as a real one would; it must never reach the console.
const TEMPLATE = [
  "curl -X POST 'https://hooks.example/v1/workflows/run' \\",
  "--header 'Authorization: Bearer hook-secret-key' \\",
  "--header 'Content-Type: application/json' \\",
  "--data-raw '{",
  '  "inputs": {',
  '    "publishData": {{publish_data}}',
  '  },',
  '  "response_mode": "blocking",',
  '  "user": "Tessellarium"',
  "}'",
].join('\n');

const dataDir = mkdtempSync(join(tmpdir(), 'tess-publish-'));
mkdirSync(options.out, { recursive: true });
const picture = join(dataDir, 'uploads', 'generated-images', 'cover.png');
mkdirSync(join(dataDir, 'uploads', 'generated-images'), { recursive: true });
writeFileSync(picture, PNG);
const pictureUrl = `asset://localhost/${encodeURIComponent(picture)}`;

// The gateway's upload half: a presigned PUT on itself and the completion.
const uploads = { presigns: [], puts: [], completes: [] };
const gateway = await serveLoopback(({ request, response, body }) => {
  const json = (value) => response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(value));
  const base = `http://127.0.0.1:${gateway.address().port}`;
  if (request.method === 'POST' && request.url === '/v1/tessellarium/api/uploads/presign') {
    uploads.presigns.push(JSON.parse(body));
    json({ uploadUrl: `${base}/bucket/cover`, fileId: `f${uploads.presigns.length}`, publicUrl: 'https://cdn.example/cover.png' });
  } else if (request.method === 'PUT' && request.url === '/bucket/cover') {
    uploads.puts.push({ type: request.headers['content-type'], body });
    response.writeHead(200).end();
  } else if (request.method === 'POST' && request.url === '/v1/tessellarium/api/uploads/complete') {
    uploads.completes.push(JSON.parse(body));
    json({ publicUrl: 'https://cdn.example/cover.png' });
  } else {
    response.writeHead(404).end();
  }
});

// The publishing service: records each request and answers the next queued reply.
const published = [];
const replies = [];
const service = await serveLoopback(({ request, response, body }) => {
  published.push({ method: request.method, path: request.url, type: request.headers['content-type'], body: JSON.parse(body) });
  const reply = replies.shift() ?? { status: 200, body: { status: 'success', data: { message: 'success' } } };
  response.writeHead(reply.status, { 'Content-Type': 'application/json' }).end(JSON.stringify(reply.body));
});

const settingsFile = join(dataDir, 'settings.env');
writeFileSync(settingsFile, `RELAYDOCK_API_BASE=http://127.0.0.1:${gateway.address().port}/v1/tessellarium\n`);
const invoke = (command, args) =>
  JSON.parse(execFileSync(options.invoke, ['--data-dir', dataDir, command, JSON.stringify(args)], { encoding: 'utf8' }));
const ARTICLE = `# 秋日咖啡馆\n\nIt's a quiet corner.\n\n<img src="${pictureUrl}" alt="正文插图 1" />\n`;
invoke('db_upsert_history', {
  record: {
    id: 'article-1',
    recordType: 'article',
    title: '秋日咖啡馆',
    status: 'completed',
    snapshot: {
      currentStep: 4,
      contentType: 'article',
      inputContent: '秋日咖啡馆',
      outlineData: { type: 'article', title: '秋日咖啡馆' },
      finalContent: {
        articleTitle: '秋日咖啡馆',
        articleContent: ARTICLE,
        mediaItems: [{ id: 0, status: 'completed', url: pictureUrl, path: picture }],
      },
    },
  },
});
// An article with many pictures: its publish data is taller than the window.
invoke('db_upsert_history', {
  record: {
    id: 'article-2',
    recordType: 'article',
    title: '三十张图的长文',
    status: 'completed',
    snapshot: {
      currentStep: 4,
      contentType: 'article',
      inputContent: '三十张图的长文',
      outlineData: { type: 'article', title: '三十张图的长文' },
      finalContent: {
        articleTitle: '三十张图的长文',
        articleContent: '# 三十张图的长文\n',
        mediaItems: Array.from({ length: 30 }, (_, id) => ({ id, status: 'completed', url: `https://cdn.example/p${id}.png`, remoteUrl: `https://cdn.example/p${id}.png` })),
      },
    },
  },
});
const storedContent = () => invoke('db_list_history', { request: {} }).find((record) => record.id === 'article-1').snapshot.finalContent;

// The data body of a filled command, as the publishing service's shell passes
// it to curl: a stub curl on PATH writes back its arguments.
const stubFolder = join(dataDir, 'stub-bin');
mkdirSync(stubFolder);
writeFileSync(join(stubFolder, 'curl'), '#!/bin/sh\nprintf \'%s\\0\' "$@"\n', { mode: 0o755 });
function sentData(entry) {
  const args = execFileSync('sh', ['-c', entry.body.curl_command], { encoding: 'utf8', env: { PATH: `${stubFolder}:/usr/bin:/bin` } }).split('\0');
  return JSON.parse(args[args.indexOf('--data-raw') + 1]);
}

const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile]);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, colorScheme: 'light' });
  await context.addInitScript(injectedShell);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  // The page addresses the shipped origin, which the page's policy allows;
  // the test carries the request to its own service.
  await context.route(`${SHIPPED_SERVICE}/**`, async (route) => {
    const url = new URL(route.request().url());
    const answer = await route.fetch({ url: `http://127.0.0.1:${service.address().port}${url.pathname}` });
    await route.fulfill({ response: answer, headers: { ...answer.headers(), 'access-control-allow-origin': '*' } });
  });
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push(message.text()));
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    void dialog.accept();
  });
  const shot = async (name) => {
    await page.waitForTimeout(200);
    await page.screenshot({ path: join(options.out, `publish-${name}.png`) });
  };
  runner.onFailure = () => shot('at-failure');
  const publishButton = page.getByRole('button', { name: '确认发布' });
  const toast = page.getByRole('status');
  const template = page.getByRole('textbox', { name: '发布接口配置 (cURL)' });

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);

  await step('the article saved at step 4 opens on the publish step, publish disabled until a platform is chosen', async () => {
    await page.locator('.recent-entry', { hasText: '秋日咖啡馆' }).click();
    await page.getByRole('heading', { name: '一键分发与发布' }).waitFor();
    assert.equal(await publishButton.isDisabled(), true);
    assert.equal(await template.inputValue(), '');
    await shot('step');
  });

  await step('the publish data dialog shows the content before any upload', async () => {
    await page.getByRole('button', { name: '预览发布数据' }).click();
    const dialog = page.getByRole('dialog', { name: '发布数据' });
    const shown = JSON.parse(await dialog.locator('pre').textContent());
    assert.equal(shown.platform, '请先选择平台');
    assert.equal(shown.contentType, 'article');
    assert.equal(shown.content.mediaItems[0].path, picture);
    await shot('data-dialog');
    await dialog.getByRole('button', { name: '关闭' }).click();
  });

  await step('a blank template is refused with an alert and nothing is sent', async () => {
    await page.getByRole('radio', { name: '微信公众号' }).click();
    await publishButton.click();
    await eventually(() => assert.deepEqual(dialogs, ['请输入发布接口配置 (cURL)']));
    assert.deepEqual(published, []);
  });

  await step('publishing uploads the cached picture once and sends its public URL in the filled command', async () => {
    await template.fill(TEMPLATE);
    await shot('filled');
    await publishButton.click();
    await toast.getByText('已上传 1 个资源到 R2，并成功推送！').waitFor();
    await shot('success');
    assert.deepEqual(uploads.presigns, [{ filename: 'cover.png', mimeType: 'image/png', purpose: 'publish', sizeBytes: PNG.length }]);
    assert.equal(uploads.puts.length, 1);
    assert.ok(uploads.puts[0].body.equals(PNG));
    assert.deepEqual(uploads.completes, [{ fileId: 'f1' }]);

    assert.equal(published.length, 1);
    assert.deepEqual({ ...published[0], body: undefined }, { method: 'POST', path: '/api/publish', type: 'application/json', body: undefined });
    const command = published[0].body.curl_command;
    assert.ok(command.startsWith("curl -X POST 'https://hooks.example/v1/workflows/run' \\\n--header 'Authorization: Bearer hook-secret-key'"));
    // The article's apostrophe closes the quote, is written escaped, and opens it again.
    assert.ok(command.includes("It'\\''s a quiet corner."));
    const data = sentData(published[0]);
    assert.deepEqual(Object.keys(data.inputs), ['publishData', 'content', 'contentType', 'platform']);
    assert.equal(data.inputs.platform, 'wechat');
    assert.equal(data.inputs.publishData.contentType, 'article');
    const content = JSON.parse(data.inputs.publishData.content);
    assert.equal(data.inputs.content, data.inputs.publishData.content);
    assert.equal(content.articleContent, ARTICLE.replace(pictureUrl, 'https://cdn.example/cover.png'));
    assert.deepEqual(content.mediaItems, [{ id: 0, status: 'completed', url: 'https://cdn.example/cover.png', remoteUrl: 'https://cdn.example/cover.png' }]);
  });

  await step('the creation keeps the public URL, so the next publish uploads nothing', async () => {
    await eventually(() => assert.equal(storedContent().mediaItems[0].remoteUrl, 'https://cdn.example/cover.png'));
    assert.equal(storedContent().mediaItems[0].path, picture);
    await toast.waitFor({ state: 'detached' });
    await publishButton.click();
    await toast.getByText('已成功推送到自动化流！').waitFor();
    assert.equal(uploads.presigns.length, 1);
    assert.equal(published.length, 2);
  });

  await step('a service that answers 200 with status "error" shows its detail as a failure', async () => {
    await toast.waitFor({ state: 'detached' });
    replies.push({ status: 200, body: { status: 'error', detail: 'webhook refused the key' } });
    await publishButton.click();
    await toast.getByText('发布失败: webhook refused the key').waitFor();
    await shot('service-failed');
  });

  await step('a placeholder outside single quotes is refused before anything is uploaded or sent', async () => {
    await toast.waitFor({ state: 'detached' });
    await template.fill('curl -X POST https://hooks.example/run -d "{{publish_data}}"');
    await publishButton.click();
    await toast.getByText(/发布失败: cURL 配置中的变量占位符必须写在单引号内/).waitFor();
    assert.equal(published.length, 3);
    assert.equal(uploads.presigns.length, 1);
  });

  await step('the template stays in local storage and never reaches the console', async () => {
    assert.equal(await page.evaluate(() => localStorage.getItem('app_publish_curl')), 'curl -X POST https://hooks.example/run -d "{{publish_data}}"');
    assert.ok(consoleLines.some((line) => line.startsWith('准备发送的原始 Payload 数据:')));
    assert.deepEqual(consoleLines.filter((line) => line.includes('hook-secret-key') || line.includes('hooks.example')), []);
  });

  await step('publish data taller than the window scrolls inside the dialog, its copy button in sight', async () => {
    // Regression: the dialog grew past the window's bottom edge and hid "复制 JSON".
    await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
    await page.locator('.recent-entry', { hasText: '三十张图的长文' }).click();
    await page.getByRole('button', { name: '预览发布数据' }).click();
    const dialog = page.getByRole('dialog', { name: '发布数据' });
    const copy = dialog.getByRole('button', { name: '复制 JSON' });
    await copy.waitFor();
    const { height } = page.viewportSize();
    for (const box of [await dialog.boundingBox(), await copy.boundingBox()]) {
      assert.ok(box.y >= 0 && box.y + box.height <= height, `${JSON.stringify(box)} leaves the ${height} px window`);
    }
    const data = dialog.locator('pre');
    assert.ok(await data.evaluate((pre) => pre.scrollHeight > pre.clientHeight));
    await data.evaluate((pre) => pre.scrollTo(0, pre.scrollHeight));
    assert.match(await data.textContent(), /p29\.png/);
    await shot('long-data-dialog');
    await dialog.getByRole('button', { name: '关闭' }).click();
  });

  await step('the page ran without script errors', async () => {
    assert.deepEqual(pageErrors.filter((error) => !/^(Publish error|Publish result):/.test(error)), []);
  });
} finally {
  await browser.close();
  child.stdin.end();
  gateway.close();
  service.close();
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`${results.passed} passed, ${results.failed} failed`);
}

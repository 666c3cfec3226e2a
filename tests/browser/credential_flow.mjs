// The gateway key in Chromium against the real core: with none saved, a
// poster asked for is refused on the page and no request leaves; a key
// entered in the settings reaches the loopback gateway as the bearer header
// of the image generation.
//   node credential_flow.mjs --harness PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { bridgeSettled, collectPageErrors, injectedShell, launchChromium, serveLoopback, startHarness, stepRunner } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

const KEY = 'AK-typed-in-settings';
// A 1x1 PNG.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC', 'base64');

const requests = [];
const gateway = await serveLoopback(({ request, response, url, body, json }) => {
  requests.push({ path: url.pathname, authorization: request.headers.authorization ?? null, body: body.toString() });
  if (url.pathname === '/chat') {
    const plan = { message: '简洁的咖啡海报。', image_prompt: 'coffee poster', aspect_ratio: '3:4', poster_meta: { style: '极简' } };
    json({ choices: [{ message: { content: JSON.stringify(plan) } }] });
  } else if (url.pathname === '/v1/tessellarium/images/generations') {
    json({ data: [{ url: `http://127.0.0.1:${gateway.address().port}/poster.png` }] });
  } else if (url.pathname === '/poster.png') {
    response.writeHead(200, { 'Content-Type': 'image/png' }).end(PIXEL);
  } else {
    response.writeHead(404).end();
  }
});

const dataDir = mkdtempSync(join(tmpdir(), 'tess-credential-'));
mkdirSync(options.out, { recursive: true });
const settingsFile = join(dataDir, 'settings.env');
writeFileSync(settingsFile, `RELAYDOCK_API_BASE=http://127.0.0.1:${gateway.address().port}/v1/tessellarium\n`);

const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile]);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, colorScheme: 'light' });
  await context.addInitScript(injectedShell);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  const shot = async (name) => {
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(options.out, `credential-${name}.png`) });
  };
  runner.onFailure = () => shot('at-failure');

  // From step 1's idea, or from the chat's composer once the first ask opened it.
  const askForPoster = async () => {
    await page.getByRole('button', { name: '海报创作' }).click();
    const idea = page.getByRole('textbox', { name: /描述你的海报用途/ }).or(page.getByRole('textbox', { name: /描述你想要的海报/ }));
    await idea.click();
    await page.keyboard.type('咖啡店开业海报');
    await page.keyboard.press('Enter');
  };

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);

  await step('with no key saved the page says where to set it, and no request leaves', async () => {
    await askForPoster();
    await page.getByText('请先在设置中填写 AI 网关密钥').waitFor();
    await bridgeSettled(page);
    assert.deepEqual(requests, []);
    await shot('no-key');
  });

  await step('the settings take the key masked and say only that one is saved', async () => {
    await page.getByRole('button', { name: '设置' }).click();
    await page.getByText('尚未保存 AI 网关密钥。').waitFor();
    const field = page.getByLabel('AI 网关密钥');
    assert.equal(await field.getAttribute('type'), 'password');
    await field.fill(KEY);
    await page.getByRole('button', { name: '保存', exact: true }).click();
    await page.getByText('已保存 AI 网关密钥。').waitFor();
    assert.equal(await field.inputValue(), '');
    assert.equal(await page.evaluate(() => localStorage.getItem('tessellarium_gateway_access_key')), KEY);
    assert.ok(!(await page.content()).includes(KEY));
    await shot('saved');
  });

  await step('the next image generation carries the key as its bearer header', async () => {
    await askForPoster();
    await page.getByText('简洁的咖啡海报。').waitFor();
    const image = requests.find((seen) => seen.path === '/v1/tessellarium/images/generations');
    assert.ok(image, `no image request among ${requests.map((seen) => seen.path).join(', ')}`);
    assert.equal(image.authorization, `Bearer ${KEY}`);
  });

  await step('the page reported no error but the refused turn, which the chat logs', async () => {
    assert.deepEqual(pageErrors.filter((text) => !text.startsWith('Poster chat error: Error: 请先在设置中填写 AI 网关密钥')), []);
  });
} finally {
  await browser.close();
  child.stdin.end();
  gateway.close();
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`# ${results.passed} passed, ${results.failed} failed`);
}

// The poster chat in Chromium against the real core: page-harness runs
// generate_poster, and its settings point the gateway at a loopback server
// that plans each poster and serves its image.
//   node poster_flow.mjs --harness PATH --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import zlib from 'node:zlib';
import { bridgeSettled, eventually, injectedShell, launchChromium, startHarness, stepRunner, collectPageErrors, BROWSER_GATEWAY_KEY, savedGatewayKey } from './browser_support.mjs';

const { values: options } = parseArgs({
  options: {
    harness: { type: 'string' },
    frontend: { type: 'string' },
    out: { type: 'string' },
  },
});

// A solid PNG of the given size and colour, for posters the page can show.
function solidPng(width, height, [red, green, blue]) {
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => [red, green, blue]).flat())]);
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([Buffer.from(type), data])));
    return Buffer.concat([length, Buffer.from(type), data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(Array.from({ length: height }, () => row)))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const POSTERS = [solidPng(300, 400, [255, 176, 120]), solidPng(300, 400, [70, 140, 220])];

// The planner's answers, one per chat request, each with the plan in the
// message content as the chat endpoint gives it.
const PLANS = [
  { message: '夏日清爽风格，主视觉是融化的冰淇淋。', image_prompt: 'melting ice cream, summer sale poster', aspect_ratio: '3:4', poster_meta: { style: '清新插画', mood: '欢快' } },
  { message: '已把背景换成海蓝色。', image_prompt: 'melting ice cream on ocean blue, summer sale poster', aspect_ratio: '3:4', poster_meta: { style: '清新插画', mood: '清凉' } },
];

function startGateway() {
  const chats = [];
  const images = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      const send = (value) => {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(value));
      };
      if (request.method === 'POST' && request.url === '/chat') {
        chats.push(JSON.parse(body));
        const plan = PLANS[Math.min(chats.length, PLANS.length) - 1];
        send({ choices: [{ message: { content: JSON.stringify(plan) } }] });
      } else if (request.method === 'POST' && request.url === '/v1/tessellarium/images/generations') {
        images.push(JSON.parse(body));
        send({ data: [{ url: `http://127.0.0.1:${server.address().port}/poster-${images.length}.png` }] });
      } else if (request.method === 'GET' && /^\/poster-\d+\.png$/.test(request.url)) {
        response.writeHead(200, { 'Content-Type': 'image/png' });
        response.end(POSTERS[(Number(/\d+/.exec(request.url)[0]) - 1) % POSTERS.length]);
      } else {
        response.writeHead(404);
        response.end();
      }
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ port: server.address().port, chats, images, close: () => server.close() }));
  });
}

const dataDir = mkdtempSync(join(tmpdir(), 'tess-poster-'));
mkdirSync(options.out, { recursive: true });
const gateway = await startGateway();
const settingsFile = join(dataDir, 'settings.env');
writeFileSync(settingsFile, `RELAYDOCK_API_BASE=http://127.0.0.1:${gateway.port}/v1/tessellarium\n`);

const runner = stepRunner();
const { step, results } = runner;
const { child, port } = await startHarness(options.harness, dataDir, ['--settings', settingsFile]);
const browser = await launchChromium(options.frontend);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, colorScheme: 'light' });
  await context.addInitScript(injectedShell);
  await context.addInitScript(savedGatewayKey, BROWSER_GATEWAY_KEY);
  const page = await context.newPage();
  const pageErrors = collectPageErrors(page);
  const shot = async (name) => {
    await page.waitForTimeout(1000);
    await page.screenshot({ path: join(options.out, `poster-${name}.png`) });
  };
  runner.onFailure = () => shot('at-failure');
  const posterImages = page.getByRole('img', { name: 'Generated poster' });

  await page.goto(`http://127.0.0.1:${port}/?lng=zh`);
  await page.getByRole('button', { name: '海报创作' }).click();
  const idea = page.getByRole('textbox', { name: /描述你的海报用途/ });
  await idea.waitFor();

  await step('the idea of step 1 opens the chat as its first message, answered with the poster and its chips', async () => {
    await page.getByRole('button', { name: '3:4', exact: true }).click();
    await idea.click();
    await page.keyboard.type('做一张夏日冰淇淋促销海报，8折优惠');
    await page.keyboard.press('Enter');
    await page.getByText('夏日清爽风格，主视觉是融化的冰淇淋。').waitFor();
    await eventually(async () => assert.equal(await posterImages.evaluate((image) => image.naturalWidth), 300));
    assert.deepEqual(await page.locator('.poster-chip').allTextContents(), ['清新插画', '欢快', '3:4 小红书']);
    const [chat] = gateway.chats;
    assert.equal(chat.stream, false);
    assert.deepEqual(chat.messages.map((message) => message.role), ['system', 'user']);
    assert.match(chat.messages[1].content, /^做一张夏日冰淇淋促销海报，8折优惠\n\n\[系统提示：用户已选择海报尺寸为 3:4，/);
  });

  await step('a second message carries the first exchange and the first poster as its reference', async () => {
    await page.getByRole('button', { name: '9:16', exact: true }).click();
    const composer = page.getByRole('textbox', { name: /描述你想要的海报/ });
    await composer.click();
    await page.keyboard.type('背景换成海蓝色');
    await page.keyboard.press('Enter');
    await page.getByText('已把背景换成海蓝色。').waitFor();
    await eventually(async () => assert.equal(await posterImages.count(), 2));
    const second = gateway.chats[1];
    assert.deepEqual(second.messages.map((message) => message.role), ['system', 'user', 'assistant', 'user']);
    assert.equal(second.messages[1].content, '做一张夏日冰淇淋促销海报，8折优惠');
    assert.deepEqual(JSON.parse(second.messages[2].content), {
      image_prompt: PLANS[0].image_prompt,
      message: PLANS[0].message,
    });
    assert.match(second.messages[3].content, /^背景换成海蓝色\n\n\[系统提示：用户已选择海报尺寸为 9:16，/);
    assert.match(gateway.images[1].prompt, /\[POSTER REFERENCE \/ EDITING\]/);
    assert.deepEqual(await page.locator('.poster-bubble .poster-text').allTextContents(), [
      '做一张夏日冰淇淋促销海报，8折优惠',
      PLANS[0].message,
      '背景换成海蓝色',
      PLANS[1].message,
    ]);
    await shot('two-turns');
    await page.locator('.poster-messages').evaluate((list) => list.scrollTo({ top: 0 }));
    await shot('two-turns-top');
  });

  // The creation as saved: its last poster and the message that asked for it.
  const showsSavedPoster = async () => {
    await page.getByText(PLANS[1].message).waitFor();
    assert.deepEqual(await page.locator('.poster-bubble .poster-text').allTextContents(), ['背景换成海蓝色', PLANS[1].message]);
    await eventually(async () =>
      assert.deepEqual(await posterImages.evaluate((image) => [image.naturalWidth, new URL(image.src).pathname]), [300, '/poster-2.png']),
    );
  };

  await step('restarting with the creation active shows its last poster and sends nothing', async () => {
    await page.reload();
    await showsSavedPoster();
    await bridgeSettled(page);
    assert.deepEqual([gateway.chats.length, gateway.images.length], [2, 2]);
    assert.equal(await page.getByRole('textbox', { name: /描述你想要的海报/ }).inputValue(), '');
  });

  await step('reopening it from the recent list shows the same, and the next message refines that poster', async () => {
    await page.getByRole('button', { name: '海报创作' }).click();
    await idea.waitFor();
    await page.locator('.recent-entry', { hasText: '夏日冰淇淋' }).click();
    await showsSavedPoster();
    assert.deepEqual([gateway.chats.length, gateway.images.length], [2, 2]);
    const composer = page.getByRole('textbox', { name: /描述你想要的海报/ });
    await composer.click();
    await page.keyboard.type('字再大一点');
    await page.keyboard.press('Enter');
    await eventually(() => assert.equal(gateway.images.length, 3));
    const third = gateway.chats[2];
    assert.deepEqual(third.messages.map((message) => message.role), ['system', 'user', 'assistant', 'user']);
    assert.equal(third.messages[1].content, '背景换成海蓝色');
    assert.match(third.messages[3].content, /^字再大一点\n\n/);
    assert.match(gateway.images[2].prompt, /\[POSTER REFERENCE \/ EDITING\]/);
    await eventually(async () => assert.equal(await posterImages.last().evaluate((image) => image.naturalWidth), 300));
  });

  await step('the page reported no error', async () => {
    assert.deepEqual(pageErrors, []);
  });
} finally {
  await browser.close();
  child.stdin.end();
  gateway.close();
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`# ${results.passed} passed, ${results.failed} failed`);
}

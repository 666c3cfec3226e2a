// The article preview in real Chromium: only a real browser applies the theme
// style sheets, computes the styles the styled copy inlines, and hands typed
// items to the clipboard. The preview is bundled for the test and mounted on
// a page served from loopback.
//   node article_preview.mjs --frontend DIR --out DIR
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { bundlePageModule } from '../support/page_module_bundle.mjs';
import { CHROMIUM_FLAGS } from './browser_support.mjs';

const { values: options } = parseArgs({ options: { frontend: { type: 'string' }, out: { type: 'string' } } });
const requireFromPage = createRequire(join(options.frontend, 'package.json'));
const { chromium } = requireFromPage('playwright-core');

// Mounts the preview with the Chinese texts; the test sets the article text.
const ENTRY = `
import i18next from 'i18next';
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { initReactI18next } from 'react-i18next';
import { zh } from '/src/app/translation/zh';
import { ArticlePreview } from '/src/studio/results/article/ArticlePreview';
export async function mount(title, text) {
  await i18next.use(initReactI18next).init({ resources: { zh: { translation: zh } }, lng: 'zh', interpolation: { escapeValue: false } });
  createRoot(document.getElementById('root')).render(createElement(ArticlePreview, { title, text }));
}
`;

const { code, css } = await bundlePageModule(options.frontend, ENTRY, 'articlePreview');

const PAGE = `<!doctype html><html><head><meta charset="utf-8"><style>${css}</style></head><body><div id="root"></div><script src="/bundle.js"></script></body></html>`;
const server = createServer((request, response) => {
  const script = request.url === '/bundle.js';
  response.writeHead(200, { 'Content-Type': script ? 'text/javascript' : 'text/html; charset=utf-8' });
  response.end(script ? code : PAGE);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const ARTICLE = [
  '# 一级标题',
  '',
  '## 二级标题',
  '',
  '正文里有 **重点** 和一个 [链接](https://a.example/)。',
  '',
  '<section class="ts-quote-card">',
  '<p>真正拉开差距的，不是更用力。</p>',
  '</section>',
  '',
  '<section class="ts-ai-component ts-ai-engagement ts-ai-layout-bubble-pair ts-ai-motif-badge ts-ai-density-medium ts-ai-align-center" style="--ts-ai-accent:#4F8DF7;--ts-ai-soft:#EEF5FF;--ts-ai-ink:#243244" data-ai-type="engagement" data-ai-layout="bubble_pair" data-ai-motif="badge" data-ai-accent="#4F8DF7" data-ai-soft="#EEF5FF" data-ai-ink="#243244" data-ai-density="medium" data-ai-align="center" data-ai-actions="点点赞|点分享">',
  '<p class="ts-ai-primary">喜欢这篇，顺手点一下</p>',
  '<div class="ts-ai-action-row">',
  '<span class="ts-ai-action"><span class="ts-ai-action-icon">赞</span><span class="ts-ai-action-text">点点赞</span></span>',
  '</div>',
  '</section>',
  '',
  '<img src="x:" onerror="window.hit = 1"><div style="position:fixed;inset:0;background:red">cover</div>',
].join('\n');

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_FLAGS });
const results = { passed: 0, failed: 0 };
try {
  const context = await browser.newContext({ viewport: { width: 900, height: 1200 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  const page = await context.newPage();
  await page.goto(origin);
  await page.evaluate(([title, text]) => window.articlePreview.mount(title, text), ['标题', ARTICLE]);
  await page.waitForSelector('article.ts-article-content h2');
  mkdirSync(options.out, { recursive: true });

  const h2Style = () =>
    page.evaluate(() => {
      const style = getComputedStyle(document.querySelector('article h2'));
      return { color: style.color, background: style.backgroundColor, borderLeft: `${style.borderLeftStyle} ${style.borderLeftColor}`, display: style.display };
    });
  const chooseTheme = async (label) => {
    await page.click('.article-theme-picker > button');
    await page.click(`role=menuitemradio[name="${label}"]`);
  };

  const cases = [
    ['the default theme draws h2 with a blue bar on light blue, and nothing from the article runs or covers the page', async () => {
      assert.deepEqual(await h2Style(), { color: 'rgb(17, 24, 39)', background: 'rgb(239, 246, 255)', borderLeft: 'solid rgb(37, 99, 235)', display: 'block' });
      const sanitised = await page.evaluate(() => ({
        hit: window.hit,
        fixed: [...document.querySelectorAll('article *')].some((element) => getComputedStyle(element).position === 'fixed'),
        action: getComputedStyle(document.querySelector('.ts-ai-action')).backgroundColor,
      }));
      assert.deepEqual(sanitised, { hit: undefined, fixed: false, action: 'rgb(79, 141, 247)' });
      await page.screenshot({ path: join(options.out, 'article-preview-default.png'), fullPage: true });
    }],
    ['the WeChat green theme draws h2 as white text on a green tag', async () => {
      await chooseTheme('公众号绿');
      assert.deepEqual(await h2Style(), { color: 'rgb(255, 255, 255)', background: 'rgb(7, 193, 96)', borderLeft: 'none rgb(255, 255, 255)', display: 'table' });
      const quote = await page.evaluate(() => getComputedStyle(document.querySelector('.ts-quote-card')).borderTopColor);
      assert.equal(quote, 'rgb(7, 193, 96)');
      await page.screenshot({ path: join(options.out, 'article-preview-wechat-green.png'), fullPage: true });
    }],
    ['the styled copy reaches the clipboard as inline-styled HTML and plain text', async () => {
      await page.click('role=button[name="复制"]');
      await page.waitForSelector('role=button[name="已复制"]');
      const copied = await page.evaluate(async () => {
        const [item] = await navigator.clipboard.read();
        const html = await (await item.getType('text/html')).text();
        const text = await (await item.getType('text/plain')).text();
        const root = new DOMParser().parseFromString(html, 'text/html').body;
        const article = root.querySelector('article');
        return {
          text,
          unstyled: [...article.querySelectorAll('*')].filter((element) => !element.getAttribute('style')).map((element) => element.tagName),
          h2: article.querySelector('h2').getAttribute('style'),
          aiClasses: article.querySelectorAll('.ts-ai-component').length,
          ai: [...article.querySelectorAll('section')].filter((section) => section.textContent.includes('喜欢这篇')).map((section) => [section.getAttribute('style'), section.textContent]),
        };
      });
      assert.match(copied.text, /二级标题/);
      assert.deepEqual(copied.unstyled, []);
      assert.match(copied.h2, /background-color:rgb\(7, 193, 96\);/);
      assert.match(copied.h2, /color:rgb\(255, 255, 255\);/);
      assert.equal(copied.aiClasses, 0);
      assert.equal(copied.ai.length, 1);
      assert.match(copied.ai[0][0], /background:#EEF5FF;border:1px solid #4F8DF7;border-radius:10px$/);
      assert.match(copied.ai[0][1], /喜欢这篇，顺手点一下.*赞点点赞/);
    }],
  ];
  for (const [name, body] of cases) {
    try {
      await body();
      results.passed += 1;
      console.log(`ok - ${name}`);
    } catch (error) {
      results.failed += 1;
      console.log(`not ok - ${name}\n${error.stack ?? error}`);
    }
  }
} finally {
  await browser.close();
  server.close();
  console.log(`${results.passed} passed, ${results.failed} failed`);
}
process.exitCode = results.failed === 0 ? 0 : 1;

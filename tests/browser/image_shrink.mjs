// Shrinking of large images before upload, run in real Chromium: only a real
// browser decodes images and encodes canvases. The page's own module is
// bundled for the test and run on a blank page.
//   node image_shrink.mjs --frontend DIR
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs({ options: { frontend: { type: 'string' } } });
const requireFromPage = createRequire(join(options.frontend, 'package.json'));
const { chromium } = requireFromPage('playwright-core');
const { build } = await import(pathToFileURL(requireFromPage.resolve('vite')).href);

const bundle = await build({
  root: options.frontend,
  configFile: false,
  logLevel: 'silent',
  build: {
    write: false,
    minify: false,
    lib: { entry: join(options.frontend, 'src/shared/bridge/upload.ts'), formats: ['iife'], name: 'pageUpload' },
  },
});
const code = (Array.isArray(bundle) ? bundle[0] : bundle).output[0].code;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const results = { passed: 0, failed: 0 };
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html><body></body></html>');
  await page.addScriptTag({ content: code });
  // Test images are made in the page, and every encoding attempt is recorded.
  await page.evaluate(() => {
    window.attempts = [];
    const toBlob = HTMLCanvasElement.prototype.toBlob;
    HTMLCanvasElement.prototype.toBlob = function (callback, type, quality) {
      window.attempts.push([this.width, this.height, quality]);
      return toBlob.call(this, callback, type, quality);
    };
    window.makeImage = async (width, height, { noise, transparent, padTo, name = 'photo.png' }) => {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext('2d');
      const pixels = context.createImageData(width, height);
      for (let index = 0; index < pixels.data.length; index += 4) {
        const value = noise ? (Math.random() * 256) | 0 : 40;
        pixels.data.set([value, noise ? (Math.random() * 256) | 0 : 40, value, transparent ? 0 : 255], index);
      }
      context.putImageData(pixels, 0, 0);
      let bytes = new Uint8Array(await (await new Promise((done) => toBlob.call(canvas, done, 'image/png'))).arrayBuffer());
      if (padTo) {
        // Bytes after the end of a PNG are ignored by decoders.
        const padded = new Uint8Array(padTo);
        padded.set(bytes.subarray(0, Math.min(bytes.length, padTo)));
        bytes = padded;
      }
      return new File([bytes], name, { type: 'image/png' });
    };
    window.shrink = async (file) => {
      window.attempts = [];
      const out = await window.pageUpload.compressImageForUpload(file);
      return { same: out === file, name: out.name, type: out.type, size: out.size, attempts: window.attempts };
    };
  });

  const cases = [
    ['an image of exactly 921,600 bytes is returned unchanged', async () => {
      const answer = await page.evaluate(async () => window.shrink(await window.makeImage(40, 40, { padTo: 921_600 })));
      assert.equal(answer.same, true);
      assert.deepEqual(answer.attempts, []);
    }],
    ['one of 921,601 bytes is re-encoded as a JPEG named .jpg', async () => {
      const answer = await page.evaluate(async () => window.shrink(await window.makeImage(40, 40, { padTo: 921_601 })));
      assert.deepEqual([answer.same, answer.name, answer.type], [false, 'photo.jpg', 'image/jpeg']);
      assert.ok(answer.size <= 921_600);
    }],
    ['a 4000 × 3000 image is first tried at 1600 × 1200 with quality 0.86', async () => {
      const answer = await page.evaluate(async () => window.shrink(await window.makeImage(4000, 3000, { noise: true })));
      assert.deepEqual(answer.attempts[0], [1600, 1200, 0.86]);
      assert.equal(answer.type, 'image/jpeg');
    }],
    ['a transparent PNG comes back on white, and ".png" becomes "image.jpg"', async () => {
      const answer = await page.evaluate(async () => {
        const file = await window.makeImage(64, 64, { transparent: true, padTo: 1_000_000, name: '.png' });
        const out = await window.pageUpload.compressImageForUpload(file);
        const bitmap = await createImageBitmap(out);
        const canvas = document.createElement('canvas');
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        return { name: out.name, pixel: [...context.getImageData(10, 10, 1, 1).data] };
      });
      assert.equal(answer.name, 'image.jpg');
      assert.ok(answer.pixel.slice(0, 3).every((channel) => channel > 245), `pixel ${answer.pixel}`);
    }],
    ['an image that cannot be decoded is returned unchanged', async () => {
      const answer = await page.evaluate(async () =>
        window.shrink(new File([new Uint8Array(1_000_000)], 'broken.png', { type: 'image/png' })),
      );
      assert.equal(answer.same, true);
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
  console.log(`${results.passed} passed, ${results.failed} failed`);
}
process.exitCode = results.failed === 0 ? 0 : 1;

// Runs page modules in the real web view and reports through the test-only
// command smoke_report what the window let them do: the publish run's POST
// to the local publishing service, the styled copy onto the X clipboard and
// the custom theme editor's colour input. The clicks come from outside
// (xdotool), as a user's would.
import i18next from 'i18next';
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { initReactI18next } from 'react-i18next';
import { zh } from '/src/app/translation/zh';
import { ArticlePreview } from '/src/studio/results/article/ArticlePreview';
import { runPublish } from '/src/studio/publish/publish_run';

const api = window.__TESS__;
const report = (stage, results) => api.invoke('smoke_report', { stage, results: JSON.stringify(results) });
const settle = (promise) => promise.then((value) => value, (error) => `rejected: ${error instanceof Error ? error.message : error}`);

const ARTICLE = [
  '## 窗口里的复制',
  '',
  '正文有 **重点** 和一段引用。',
  '',
  '<section class="ts-quote-card">',
  '<p>真正拉开差距的，不是更用力。</p>',
  '</section>',
].join('\n');

function waitFor(find) {
  return new Promise((resolve) => {
    const check = () => {
      const found = find();
      if (found) resolve(found);
      else setTimeout(check, 50);
    };
    check();
  });
}

const buttonNamed = (text) => [...document.querySelectorAll('button')].find((button) => button.textContent.trim() === text);

// The centre of an element in window coordinates.
function centre(element) {
  const box = element.getBoundingClientRect();
  return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
}

async function publishChecks() {
  const dataDir = await api.invoke('smoke_data_dir');
  const otherPort = (await (await fetch(api.convertFileSrc(`${dataDir}/uploads/other-port.txt`))).text()).trim();
  const post = (url) =>
    settle(fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"curl_command":"probe"}' }).then((response) => `status ${response.status}`));
  return {
    origin: location.origin,
    publish: await settle(
      runPublish({
        platform: 'wechat',
        contentType: 'article',
        finalContent: { articleContent: "it's live" },
        template: "curl -X POST 'https://hooks.example/run' --data-raw '{\"publishData\": {{publish_data}}}'",
        onContentUpdated: () => {},
      }),
    ),
    otherPort: await post(`http://127.0.0.1:${otherPort}/api/publish`),
    localhostName: await post('http://localhost:8000/api/publish'),
  };
}

async function start() {
  await i18next.use(initReactI18next).init({ resources: { zh: { translation: zh } }, lng: 'zh', interpolation: { escapeValue: false } });
  await report('publish', await publishChecks());

  createRoot(document.getElementById('root')).render(createElement(ArticlePreview, { title: '窗口检查', text: ARTICLE }));
  await waitFor(() => document.querySelector('article.ts-article-content h2'));
  await report('copy-button', centre(await waitFor(() => buttonNamed('复制'))));
  const label = await waitFor(() => (buttonNamed('已复制') || buttonNamed('复制失败'))?.textContent.trim());
  await report('copied', { label });

  document.querySelector('.article-theme-picker > button').click();
  (await waitFor(() => document.querySelector('.article-theme-new'))).click();
  const colour = await waitFor(() => document.querySelector('.article-theme-editor input[type=color]'));
  const field = colour.nextElementSibling;
  const before = colour.value;
  const events = [];
  colour.addEventListener('input', () => events.push('input'));
  colour.addEventListener('change', () => events.push('change'));
  await report('colour-input', { ...centre(colour), value: before });
  await waitFor(() => colour.value !== before && field.value === colour.value);
  await report('colour', { before, value: colour.value, field: field.value, events });
}

start().catch((error) => report('failed', { error: String(error && error.stack ? error.stack : error) }));

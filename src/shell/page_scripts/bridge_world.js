// Runs in the bridge's own script world of the top frame only: forwards the
// page's calls to the shell and posts the answers back.
(() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tessellarium;
  // A save answers the saved file's path once the download has finished.
  const save = window.webkit.messageHandlers.save;
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || !data) return;
    const reply = (answer) => window.postMessage({ tessellarium: 'reply', id: data.id, answer }, '*');
    const fail = (error) => reply(JSON.stringify({ ok: false, error: String((error && error.message) || error) }));
    if (data.tessellarium === 'invoke') handler.postMessage(String(data.payload)).then(reply, fail);
    if (data.tessellarium === 'save')
      save.postMessage({ url: String(data.url), name: String(data.name) })
        .then((path) => reply(JSON.stringify({ ok: true, value: path })), fail);
  });

  // The page has done what it must before the window closes.
  const closing = window.webkit.messageHandlers.closing;
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source === window && data && data.tessellarium === 'close-ready') closing.postMessage('');
  });

  // The shell shows the page's dialogs in its language and theme, which the
  // page states on its root element: lang, and the class "dark".
  const appearance = window.webkit.messageHandlers.appearance;
  const root = document.documentElement;
  const report = () => appearance.postMessage({ english: root.lang === 'en', dark: root.classList.contains('dark') });
  new MutationObserver(report).observe(root, { attributes: true, attributeFilter: ['lang', 'class'] });
})();

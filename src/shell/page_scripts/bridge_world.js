// Runs in the bridge's own script world of the top frame only: forwards the
// page's calls to the shell and posts the answers back.
(() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tessellarium;
  // The calls the shell has yet to answer, by the id it answers with.
  const waiting = new Map();
  let lastId = 0;
  // The shell answers a call with the JSON text {ok, value} or {ok, error},
  // as a script of this world.
  Object.defineProperty(window, '__tessAnswer', {
    value: (id, answer) => {
      const reply = waiting.get(id);
      waiting.delete(id);
      if (reply) reply(answer);
    },
  });
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || !data || data.tessellarium !== 'invoke') return;
    const id = ++lastId;
    waiting.set(id, (answer) => window.postMessage({ tessellarium: 'reply', id: data.id, answer }, '*'));
    handler.postMessage({ payload: String(data.payload), id });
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

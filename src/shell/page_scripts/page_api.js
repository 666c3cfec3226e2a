// The shell's page API, injected into the top frame of the window before the
// page's own scripts. The bridge itself lives in a separate script world that
// frames cannot reach; calls travel to it as messages to this window.
(() => {
  'use strict';
  const mediaBase = '@MEDIA_BASE@';
  // The release feed the shell's updater reads; the page reads it too.
  const updateFeedUrl = '@UPDATE_FEED_URL@';
  const assetPrefix = 'asset://localhost/';
  const pending = new Map();
  const channels = new Map();
  let lastId = 0;
  let lastChannelId = 0;

  // Messages the shell sends while an operation runs (an update's progress).
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || !data || data.tessellarium !== 'event' || !data.message) return;
    const onMessage = channels.get(data.message.channel);
    if (onMessage) onMessage(data.message.payload);
  });

  function createChannel(onMessage) {
    const id = ++lastChannelId;
    channels.set(id, onMessage);
    return { id, close: () => channels.delete(id) };
  }

  // The user closed the window: it closes once every handler has settled
  // (the shell closes it anyway after a few seconds).
  const closeHandlers = new Set();
  function onCloseRequest(handler) {
    closeHandlers.add(handler);
    return () => closeHandlers.delete(handler);
  }
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || !data || data.tessellarium !== 'close-request') return;
    const running = [...closeHandlers].map((handler) => Promise.resolve().then(handler));
    Promise.allSettled(running).then(() => window.postMessage({ tessellarium: 'close-ready' }, '*'));
  });

  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || !data || data.tessellarium !== 'reply') return;
    const call = pending.get(data.id);
    if (!call) return;
    pending.delete(data.id);
    const answer = JSON.parse(data.answer);
    if (answer.ok) call.resolve(answer.value);
    else call.reject(answer.error);
  });

  function call(message) {
    return new Promise((resolve, reject) => {
      const id = ++lastId;
      pending.set(id, { resolve, reject });
      window.postMessage({ ...message, id }, '*');
    });
  }

  function invoke(cmd, args = {}) {
    return call({ tessellarium: 'invoke', payload: JSON.stringify({ cmd, args }) });
  }

  function convertFileSrc(path) {
    return assetPrefix + encodeURIComponent(path);
  }

  // WebKitGTK's media player cannot read custom schemes, so <video> and
  // <audio> sources of the asset scheme are served over loopback HTTP.
  function mediaSrc(url) {
    if (typeof url !== 'string' || !url.startsWith(assetPrefix)) return url;
    return mediaBase + encodeURIComponent(url.slice(assetPrefix.length));
  }

  const mediaTags = new Set(['VIDEO', 'AUDIO', 'SOURCE']);
  function rewriteMedia(element) {
    if (!mediaTags.has(element.tagName)) return;
    const src = element.getAttribute('src');
    if (src && src.startsWith(assetPrefix)) element.setAttribute('src', mediaSrc(src));
  }
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'attributes') rewriteMedia(record.target);
      for (const node of record.addedNodes || []) {
        if (node.nodeType !== Node.ELEMENT_NODE) continue;
        rewriteMedia(node);
        node.querySelectorAll('video, audio, source').forEach(rewriteMedia);
      }
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'] });

  // Links meant for a new window go to the system's browser or mail program.
  const externalProtocols = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!anchor || !anchor.href) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!externalProtocols.has(url.protocol)) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });

  // The page reads this name (frontend/src/shared/bridge/shell_api.ts).
  Object.defineProperty(window, '__TESS__', {
    value: Object.freeze({ invoke, convertFileSrc, mediaSrc, createChannel, onCloseRequest, updateFeedUrl }),
    enumerable: false,
  });
})();

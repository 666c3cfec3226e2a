// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { fetchTrendArticleText } from './trend_article';

afterEach(() => {
  removeFakeShell();
  localStorage.clear();
});

describe('fetchTrendArticleText', () => {
  it.each([
    { name: 'an article of 10,000 characters gives its first 6,000 after trimming', content: `  ${'文'.repeat(10_000)}`, want: '文'.repeat(6000) },
    // A cut between the halves of a surrogate pair would leave a lone half,
    // which the native JSON reader refuses along with the whole save.
    { name: 'an emoji across the 6,000th unit is left out whole', content: `${'a'.repeat(5999)}😀tail`, want: 'a'.repeat(5999) },
    { name: 'a failed answer without content gives nothing', content: undefined, want: '' },
  ])('$name', async ({ content, want }) => {
    installFakeShell(() => ({ ok: content !== undefined, url: 'u', content, error: null }));
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    expect(await fetchTrendArticleText('https://n.example/a')).toBe(want);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('outside the shell posts the url with the device id to the web backend', async () => {
    localStorage.setItem('app_device_id', 'dev');
    const fetch = vi.fn<(path: string, init: RequestInit) => Promise<Response>>(async () => new Response('{"content": " 正文 "}'));
    vi.stubGlobal('fetch', fetch);
    expect(await fetchTrendArticleText('https://n.example/a')).toBe('正文');
    const [path, init] = fetch.mock.calls[0];
    expect([path, init.method, init.headers, init.body]).toEqual([
      '/api/tools/trends/article',
      'POST',
      { 'x-device-id': 'dev', 'Content-Type': 'application/json' },
      '{"url":"https://n.example/a"}',
    ]);
  });

  it.each([
    { name: 'no url', url: '', respond: () => new Response('{"content": "x"}') },
    { name: 'a failed response', url: 'https://n.example/a', respond: () => new Response('{"content": "x"}', { status: 500 }) },
    { name: 'a network failure', url: 'https://n.example/a', respond: () => Promise.reject(new TypeError('offline')) },
  ])('$name gives the empty text', async ({ url, respond }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.stubGlobal('fetch', vi.fn(respond));
    expect(await fetchTrendArticleText(url)).toBe('');
  });
});

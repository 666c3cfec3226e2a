import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { TrendCard, TrendItem, TrendsAnswer } from '../../shared/bridge/commands/trends';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useEnglish } from '../../test_support/translation';
import { PRIVATE_CACHE_KEY, PUBLIC_CACHE_KEY } from '../trend_caches';
import { emptyTrendCookies, TREND_COOKIES_KEY } from '../../shared/cookies/platform_cookies';
import { trendCookieSignature } from '../trend_cookies';
import { TREND_SETTINGS_KEY } from '../trend_settings';
import { TrendsScreen } from './TrendsScreen';
import { settle } from '../../test_support/settle';

beforeAll(useEnglish);

afterEach(() => {
  cleanup();
  removeFakeShell();
  localStorage.clear();
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

function item(title: string, url = '', extra: Partial<TrendItem> = {}): TrendItem {
  return { id: title, publishedAt: null, rank: 0, summary: '', thumbnail: null, title, url, ...extra };
}

function card(sourceId: string, category: string, items: TrendItem[], sourceName = sourceId): TrendCard {
  return { category, error: null, items, sourceId, sourceName, stale: false, updatedAt: '2026-03-04T05:06:00+00:00' };
}

function answer(cards: TrendCard[], extra: Partial<TrendsAnswer> = {}): TrendsAnswer {
  return {
    cards,
    categories: [
      { id: 'tech', name: 'Tech', tone: 'sky' },
      { id: 'world', name: 'World', tone: 'amber' },
      { id: 'empty', name: 'Empty', tone: 'red' },
    ],
    category: null,
    failedSources: [],
    publicStatus: { available: cards.length, failed: 0, missing: 0, total: cards.length },
    rsshubBaseUrl: 'https://rsshub.app',
    sources: [],
    ...extra,
  };
}

// Every command waits until the test answers it.
function holdCommands() {
  const calls: Array<{ command: string; args: Record<string, unknown>; reply: ReturnType<typeof deferred<unknown>> }> = [];
  installFakeShell((command, args) => {
    const reply = deferred<unknown>();
    calls.push({ command, args: args ?? {}, reply });
    return reply.promise;
  });
  const of = (command: string) => calls.filter((call) => call.command === command);
  return { calls, of };
}

const PUBLIC = answer([
  card(
    'hn',
    'tech',
    [
      item('Rust ships', 'https://news.example.org/rust', { summary: 'compiler news' }),
      item('Zig', 'javascript:alert(1)'),
      item('Own page', `${window.location.origin}/index.html`, { rank: 7 }),
    ],
    'Hacker',
  ),
  card('bbc', 'world', [item('Elections', 'https://bbc.example.org/e')]),
]);

function storeCookies(cookies: Record<string, string>) {
  localStorage.setItem(TREND_COOKIES_KEY, JSON.stringify({ ...emptyTrendCookies(), ...cookies }));
}

describe('TrendsScreen', () => {
  it('shows a fresh cache at once, then the answer with missing cached sources kept as stale', async () => {
    localStorage.setItem(
      PUBLIC_CACHE_KEY,
      JSON.stringify({ savedAt: Date.now(), rsshubBaseUrl: 'https://rsshub.app', payload: answer([card('old', 'tech', [item('Cached story')])]) }),
    );
    const shell = holdCommands();
    render(<TrendsScreen onUseItem={async () => {}} />);
    await settle();
    screen.getByText('Cached story');
    expect(screen.queryByText('Loading...')).toBeNull();
    expect(shell.of('get_private_trends')).toHaveLength(0);
    expect(shell.of('get_trends')[0].args).toEqual({ category: null, rsshubBaseUrl: null });
    shell.of('get_trends')[0].reply.resolve(PUBLIC);
    await settle();
    screen.getByText('Rust ships');
    const stale = screen.getByText('old').closest('article')!;
    within(stale).getByText(/· stale/);
    within(stale).getByText('Source error');
    // Written after the cards are painted.
    await waitFor(() => {
      const stored = JSON.parse(localStorage.getItem(PUBLIC_CACHE_KEY)!);
      expect(stored.payload.cards.map((entry: TrendCard) => entry.sourceId)).toEqual(['hn', 'bbc', 'old']);
    });
  });

  it('selects the first tab with cards, filters by search and clears the search on another tab', async () => {
    const shell = holdCommands();
    render(<TrendsScreen onUseItem={async () => {}} />);
    await settle();
    screen.getByText('Loading...');
    expect(screen.queryByRole('tab')).toBeNull();
    shell.of('get_trends')[0].reply.resolve(PUBLIC);
    await settle();
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((tab) => tab.textContent)).toEqual(['Tech 1', 'World 1']);
    expect(tabs[0].getAttribute('aria-selected')).toBe('true');
    expect(tabs[0].className).toContain('tone-sky');
    expect(screen.queryByText('Elections')).toBeNull();

    const search = screen.getByPlaceholderText('Search titles, summaries, and sources');
    fireEvent.change(search, { target: { value: 'COMPILER' } });
    screen.getByText('Rust ships');
    expect(screen.queryByText('Zig')).toBeNull();
    fireEvent.change(search, { target: { value: 'hacker' } });
    screen.getByText('Rust ships');
    screen.getByText('Zig');
    screen.getByText('Own page');
    fireEvent.change(search, { target: { value: 'nothing like it' } });
    screen.getByText('No items yet');

    fireEvent.click(tabs[1]);
    expect((search as HTMLInputElement).value).toBe('');
    screen.getByText('Elections');
  });

  it('follows only web links: a javascript: item is plain text, a web item opens the sandboxed preview', async () => {
    const shell = holdCommands();
    render(<TrendsScreen onUseItem={async () => {}} />);
    await settle();
    shell.of('get_trends')[0].reply.resolve(PUBLIC);
    await settle();
    const zig = screen.getByText('Zig');
    expect(zig.tagName).toBe('SPAN');
    expect(within(zig.closest('li')!).queryByText('Open')).toBeNull();
    within(zig.closest('li')!).getByText('2');
    // The page's own origin is never framed: a framed page would share it.
    const own = screen.getByText('Own page');
    expect(own.tagName).toBe('SPAN');
    within(own.closest('li')!).getByText('7');
    const rust = screen.getByText('Rust ships').closest('li')!;
    expect(within(rust).getByText('Open').closest('a')!.getAttribute('href')).toBe('https://news.example.org/rust');

    document.body.style.overflow = 'auto';
    fireEvent.click(screen.getByText('Rust ships'));
    const frame = screen.getByTitle('Original Preview');
    expect(frame.getAttribute('src')).toBe('https://news.example.org/rust');
    expect(frame.getAttribute('sandbox')).toBe('allow-forms allow-same-origin allow-scripts');
    expect(frame.getAttribute('referrerpolicy')).toBe('no-referrer');
    expect(document.body.style.overflow).toBe('hidden');
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByTitle('Original Preview')).toBeNull();
    expect(document.body.style.overflow).toBe('auto');
  });

  it('hands an item on with its web link only, each item busy until its own hand-off ends', async () => {
    const shell = holdCommands();
    const handOffs = [deferred<undefined>(), deferred<undefined>()];
    const onUseItem = vi.fn(() => handOffs[onUseItem.mock.calls.length - 1].promise);
    render(<TrendsScreen onUseItem={onUseItem} />);
    await settle();
    shell.of('get_trends')[0].reply.resolve(PUBLIC);
    await settle();
    const useButton = (title: string) => within(screen.getByText(title).closest('li')!).getByRole('button', { name: 'Use' }) as HTMLButtonElement;
    fireEvent.click(useButton('Zig'));
    expect(onUseItem).toHaveBeenCalledWith(expect.objectContaining({ title: 'Zig', url: '' }), 'Hacker');
    fireEvent.click(useButton('Rust ships'));
    expect([useButton('Zig').disabled, useButton('Rust ships').disabled]).toEqual([true, true]);
    handOffs[0].resolve(undefined);
    await settle();
    expect([useButton('Zig').disabled, useButton('Rust ships').disabled]).toEqual([false, true]);
    handOffs[1].resolve(undefined);
    await settle();
    expect(useButton('Rust ships').disabled).toBe(false);
  });

  it('shows private failures and the unavailable public sources in amber boxes', async () => {
    storeCookies({ weibo: 'SUB=1', youtube: 'y=1' });
    const shell = holdCommands();
    render(<TrendsScreen onUseItem={async () => {}} />);
    await settle();
    expect(screen.getByRole('button', { name: 'Private source cookies' }).textContent).toBe('2');
    expect(shell.of('get_private_trends')[0].args).toEqual({ request: { category: null, cookies: { weibo: 'SUB=1' } } });
    shell.of('get_private_trends')[0].reply.resolve({
      cards: [card('private_weibo_hot', 'social', [item('热搜一')], '微博热搜')],
      failedSources: [
        { category: 'social', error: 'douyin: empty', sourceId: 'private_douyin_hot', sourceName: '抖音热榜' },
        { category: 'social', error: '', sourceId: 'private_bilibili_popular', sourceName: '' },
      ],
    });
    shell.of('get_trends')[0].reply.resolve(answer([], { publicStatus: { available: 0, failed: 3, missing: 0, total: 3 } }));
    await settle();
    screen.getByText('热搜一');
    screen.getByText('Some private sources failed: 抖音热榜(douyin: empty)；private_bilibili_popular');
    screen.getByText(
      'Public RSSHub sources are temporarily unavailable. Private cookie sources are still shown. Public sources: 0/3 available, 3 failed, 0 pending.',
    );
    expect(JSON.parse(localStorage.getItem(PRIVATE_CACHE_KEY)!).cookieSignature).toBe(
      trendCookieSignature({ ...emptyTrendCookies(), weibo: 'SUB=1' }),
    );
  });

  it.each([
    {
      label: 'some sources failed: the cards, no empty text',
      reply: answer(PUBLIC.cards, { publicStatus: { available: 2, failed: 19, missing: 0, total: 21 } }),
      empty: null,
    },
    {
      label: 'every source failed: said so, not "no sources"',
      reply: answer([], { publicStatus: { available: 0, failed: 40, missing: 0, total: 40 } }),
      empty: 'Every source failed to load. Check your network and refresh.',
    },
    {
      label: 'none configured',
      reply: answer([], { publicStatus: { available: 0, failed: 0, missing: 0, total: 0 } }),
      empty: 'No sources configured',
    },
  ])('tells the truth about the sources: $label', async ({ reply, empty }) => {
    const shell = holdCommands();
    render(<TrendsScreen onUseItem={async () => {}} />);
    await settle();
    shell.of('get_trends')[0].reply.resolve(reply);
    await settle();
    expect(screen.queryByText('No sources configured')?.textContent ?? screen.queryByText(/Every source failed/)?.textContent ?? null).toBe(empty);
  });

  it('makes no private call for a YouTube cookie alone, and still counts it', async () => {
    storeCookies({ youtube: 'y=1' });
    const shell = holdCommands();
    render(<TrendsScreen onUseItem={async () => {}} />);
    await settle();
    expect(shell.of('get_private_trends')).toHaveLength(0);
    expect(screen.getByRole('button', { name: 'Private source cookies' }).textContent).toBe('1');
  });
});

describe('TrendsScreen settings panel', () => {
  async function openPanel() {
    const shell = holdCommands();
    render(<TrendsScreen onUseItem={async () => {}} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Private source cookies' }));
    return shell;
  }

  it('keeps the typed cache minutes while editing and normalises them on blur', async () => {
    await openPanel();
    const minutes = screen.getByLabelText('Cache minutes') as HTMLInputElement;
    fireEvent.change(minutes, { target: { value: '4' } });
    expect(minutes.value).toBe('4');
    fireEvent.change(minutes, { target: { value: '45' } });
    expect(minutes.value).toBe('45');
    fireEvent.change(minutes, { target: { value: '5' } });
    fireEvent.blur(minutes);
    expect(minutes.value).toBe('30');
  });

  it('saves normalised settings and typed cookies, and loads both again', async () => {
    const shell = await openPanel();
    fireEvent.change(screen.getByLabelText('RSS source URL'), { target: { value: ' rss.example.org/ ' } });
    fireEvent.change(screen.getByLabelText('Cache minutes'), { target: { value: '45' } });
    fireEvent.change(screen.getByLabelText('Weibo'), { target: { value: 'cookie: a=b' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    screen.getByText('Saved locally.');
    expect(JSON.parse(localStorage.getItem(TREND_SETTINGS_KEY)!)).toEqual({
      rsshubBaseUrl: 'https://rss.example.org',
      cacheTtlMinutes: 45,
      customRsshubBaseUrl: true,
    });
    expect(JSON.parse(localStorage.getItem(TREND_COOKIES_KEY)!).weibo).toBe('a=b');
    expect((screen.getByLabelText('Weibo') as HTMLTextAreaElement).value).toBe('a=b');
    expect(shell.of('get_trends').at(-1)!.args).toEqual({ category: null, rsshubBaseUrl: 'https://rss.example.org' });
    expect(shell.of('get_private_trends').at(-1)!.args).toEqual({ request: { category: null, cookies: { weibo: 'a=b' } } });
  });
});

describe('TrendsScreen superseded loads', () => {
  it('drops a private answer that arrives after Clear, on screen and in the cache', async () => {
    storeCookies({ weibo: 'SUB=1' });
    const shell = holdCommands();
    render(<TrendsScreen onUseItem={async () => {}} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Private source cookies' }));
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    await settle();
    expect(localStorage.getItem(TREND_COOKIES_KEY)).toBeNull();
    shell.of('get_private_trends')[0].reply.resolve({ cards: [card('private_weibo_hot', 'social', [item('旧账号热搜')])], failedSources: [] });
    await settle();
    expect(screen.queryByText('旧账号热搜')).toBeNull();
    expect(localStorage.getItem(PRIVATE_CACHE_KEY)).toBeNull();
    expect(screen.getByRole('button', { name: 'Private source cookies' }).textContent).toBe('');
  });

  it("shows the new base's answer even when the old base answers later", async () => {
    const shell = holdCommands();
    render(<TrendsScreen onUseItem={async () => {}} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Private source cookies' }));
    fireEvent.change(screen.getByLabelText('RSS source URL'), { target: { value: 'https://rss.example.org' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    const [oldLoad, newLoad] = shell.of('get_trends');
    newLoad.reply.resolve(answer([card('new', 'tech', [item('From the new base')])]));
    await settle();
    oldLoad.reply.resolve(answer([card('old', 'tech', [item('From the old base')])]));
    await settle();
    screen.getByText('From the new base');
    expect(screen.queryByText('From the old base')).toBeNull();
    await waitFor(() => expect(JSON.parse(localStorage.getItem(PUBLIC_CACHE_KEY)!).rsshubBaseUrl).toBe('https://rss.example.org'));
  });
});

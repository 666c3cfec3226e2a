// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { TrendCard } from '../shared/bridge/commands/trends';
import {
  mergeCachedCards,
  PRIVATE_CACHE_KEY,
  PUBLIC_CACHE_KEY,
  readPrivateTrendsCache,
  readPublicTrendsCache,
  writePrivateTrendsCache,
  writePublicTrendsCache,
} from './trend_caches';
import { emptyTrendCookies } from '../shared/cookies/platform_cookies';

afterEach(() => localStorage.clear());

function card(sourceId: string, items = 1, error: string | null = null): TrendCard {
  return {
    category: 'tech',
    error,
    items: Array.from({ length: items }, (_, index) => ({
      id: `${sourceId}-${index}`,
      publishedAt: null,
      rank: index + 1,
      summary: '',
      thumbnail: null,
      title: `${sourceId} ${index}`,
      url: '',
    })),
    sourceId,
    sourceName: sourceId,
    stale: false,
    updatedAt: '2026-01-01T00:00:00+00:00',
  };
}

const settings = { rsshubBaseUrl: 'https://rss.example.org', cacheTtlMinutes: 30 };
const TTL = 30 * 60_000;

describe('public cache', () => {
  it('holds for the cache time and for its own base only', () => {
    const payload = { cards: [card('a')] };
    writePublicTrendsCache(payload, settings, 1000);
    expect(readPublicTrendsCache(settings, 1000 + TTL)).toEqual(payload);
    expect(readPublicTrendsCache(settings, 1001 + TTL)).toBeNull();
    expect(readPublicTrendsCache({ ...settings, rsshubBaseUrl: 'https://other.example.org' }, 1000)).toBeNull();
    expect(readPublicTrendsCache({ ...settings, rsshubBaseUrl: '' }, 1000)).toEqual(payload);
  });

  it.each([
    { label: 'corrupt JSON', stored: '{', removed: true },
    { label: 'no savedAt', stored: '{"payload":{"cards":[]}}', removed: false },
    { label: 'an empty payload text', stored: '{"savedAt":1,"payload":""}', removed: false },
  ])('$label gives no cache', ({ stored, removed }) => {
    localStorage.setItem(PUBLIC_CACHE_KEY, stored);
    expect(readPublicTrendsCache(settings, 1)).toBeNull();
    expect(localStorage.getItem(PUBLIC_CACHE_KEY) === null).toBe(removed);
  });
});

describe('private cache', () => {
  const cookies = { ...emptyTrendCookies(), weibo: 'SUB=1' };

  it('holds for the cookies it was loaded with, for the cache time in force', () => {
    const payload = { cards: [card('private_weibo_hot')], failedSources: [] };
    writePrivateTrendsCache(payload, cookies, settings, 1000);
    expect(JSON.parse(localStorage.getItem(PRIVATE_CACHE_KEY)!).ttlMinutes).toBe(30);
    expect(readPrivateTrendsCache(cookies, settings, 1000 + TTL)).toEqual(payload);
    expect(readPrivateTrendsCache(cookies, settings, 1001 + TTL)).toBeNull();
    expect(readPrivateTrendsCache(cookies, { ...settings, cacheTtlMinutes: 60 }, 1001 + TTL)).toEqual(payload);
    expect(readPrivateTrendsCache({ ...cookies, youtube: 'y=1' }, settings, 1000)).toEqual(payload);
    expect(readPrivateTrendsCache({ ...cookies, weibo: 'SUB=2' }, settings, 1000)).toBeNull();
  });

  it('is kept when an answer brings no cards', () => {
    writePrivateTrendsCache({ cards: [card('private_weibo_hot')] }, cookies, settings, 1000);
    writePrivateTrendsCache({ cards: [], failedSources: [] }, cookies, settings, 1005);
    expect(readPrivateTrendsCache(cookies, settings, 1005)?.cards).toHaveLength(1);
  });
});

describe('mergeCachedCards', () => {
  it.each([
    { label: 'no cache', fresh: [card('a')], cached: null, want: ['a'] },
    { label: 'a cache without cards', fresh: [card('a')], cached: [], want: ['a'] },
    { label: 'a missing source is appended', fresh: [card('a')], cached: [card('b'), card('a')], want: ['a', 'b*cached'] },
    { label: 'a cached card without items is not', fresh: [card('a')], cached: [card('b', 0)], want: ['a'] },
    { label: 'a cached card keeps its own error', fresh: [], cached: [card('b', 2, 'b: timeout')], want: ['b*b: timeout'] },
  ])('$label', ({ fresh, cached, want }) => {
    const merged = mergeCachedCards({ cards: fresh }, cached === null ? null : { cards: cached });
    expect(merged.cards!.map((item) => (item.stale ? `${item.sourceId}*${item.error}` : item.sourceId))).toEqual(want);
  });
});

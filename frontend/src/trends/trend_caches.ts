import type { FailedSource, TrendCard, TrendsAnswer } from '../shared/bridge/commands/trends';
import { readStored, removeStored, writeStored } from '../shared/storage';
import type { TrendCookies } from '../shared/cookies/platform_cookies';
import { trendCookieSignature } from './trend_cookies';
import { normalizeRsshubBaseUrl, type TrendSettings } from './trend_settings';

// The last public and private answers, so that the screen shows cards at
// once while it loads fresh ones.

export const PUBLIC_CACHE_KEY = 'tessellarium_trends_cache';
export const PRIVATE_CACHE_KEY = 'tessellarium_private_trends_cache';

export type PublicTrends = Partial<TrendsAnswer> & { cards?: TrendCard[] };
export interface PrivateTrends {
  cards?: TrendCard[];
  failedSources?: FailedSource[];
}

type StoredCache = Record<string, unknown>;

function readCache(key: string): StoredCache | null {
  const stored = readStored(key);
  if (stored === null) return null;
  try {
    const value: unknown = JSON.parse(stored);
    if (typeof value !== 'object' || value === null) throw new Error('not a cache record');
    const cache = value as StoredCache;
    return cache.savedAt && cache.payload ? cache : null;
  } catch {
    removeStored(key);
    return null;
  }
}

function expired(cache: StoredCache, settings: TrendSettings, now: number): boolean {
  return now - Number(cache.savedAt) > settings.cacheTtlMinutes * 60_000;
}

export function readPublicTrendsCache(settings: TrendSettings, now = Date.now()): PublicTrends | null {
  const cache = readCache(PUBLIC_CACHE_KEY);
  if (!cache) return null;
  if (settings.rsshubBaseUrl && settings.rsshubBaseUrl !== normalizeRsshubBaseUrl(cache.rsshubBaseUrl)) return null;
  return expired(cache, settings, now) ? null : (cache.payload as PublicTrends);
}

export function writePublicTrendsCache(payload: PublicTrends, settings: TrendSettings, now = Date.now()): void {
  const rsshubBaseUrl = settings.rsshubBaseUrl || payload.rsshubBaseUrl || '';
  writeStored(PUBLIC_CACHE_KEY, JSON.stringify({ savedAt: now, rsshubBaseUrl, payload }));
}

export function readPrivateTrendsCache(cookies: TrendCookies, settings: TrendSettings, now = Date.now()): PrivateTrends | null {
  const cache = readCache(PRIVATE_CACHE_KEY);
  if (!cache || cache.cookieSignature !== trendCookieSignature(cookies)) return null;
  return expired(cache, settings, now) ? null : (cache.payload as PrivateTrends);
}

// An answer without cards leaves the earlier cache in place.
export function writePrivateTrendsCache(payload: PrivateTrends, cookies: TrendCookies, settings: TrendSettings, now = Date.now()): void {
  if (!payload.cards?.length) return;
  writeStored(
    PRIVATE_CACHE_KEY,
    JSON.stringify({ savedAt: now, cookieSignature: trendCookieSignature(cookies), payload, ttlMinutes: settings.cacheTtlMinutes }),
  );
}

export function removePrivateTrendsCache(): void {
  removeStored(PRIVATE_CACHE_KEY);
}

// Sources the fresh answer lacks keep their cached cards, marked stale.
export function mergeCachedCards(fresh: PublicTrends, cached: PublicTrends | null): PublicTrends {
  if (!cached?.cards?.length) return fresh;
  const freshIds = new Set((fresh.cards ?? []).map((card) => card.sourceId));
  const kept = cached.cards
    .filter((card) => !freshIds.has(card.sourceId) && card.items?.length)
    .map((card) => ({ ...card, stale: true, error: card.error || 'cached' }));
  return kept.length ? { ...fresh, cards: [...(fresh.cards ?? []), ...kept] } : fresh;
}

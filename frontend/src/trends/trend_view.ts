import type { FailedSource, TrendCard, TrendItem } from '../shared/bridge/commands/trends';
import { safeWebUrl } from '../shared/ui/safe_url';
import { formatDate } from '../shared/date_forms';
import type { PublicTrends } from './trend_caches';

// What the trends screen derives from its answers.

export interface TrendTab {
  id: string;
  name: string;
  tone: string;
  count: number;
}

const TONES = new Set(['violet', 'emerald', 'sky', 'amber', 'rose', 'lime', 'pink', 'stone', 'red']);

export function toneOf(tone: unknown): string {
  return typeof tone === 'string' && TONES.has(tone) ? tone : 'violet';
}

// Feeds and hot lists come from third parties: only an absolute http(s)
// address is previewed, opened or handed on, and never one of the page's
// own origin, which a framed page would share.
export function itemUrl(item: TrendItem): string | null {
  const url = safeWebUrl(item.url);
  if (url === null) return null;
  return new URL(url).origin === window.location.origin ? null : url;
}

export function shownCards(privateCards: TrendCard[], payload: PublicTrends | null): TrendCard[] {
  return [...privateCards, ...(payload?.cards ?? [])].filter((card) => card.items?.length);
}

export function trendTabs(payload: PublicTrends | null, cards: TrendCard[]): TrendTab[] {
  if (!payload) return [];
  return (payload.categories ?? [])
    .map((category) => ({ ...category, count: cards.filter((card) => card.category === category.id).length }))
    .filter((tab) => tab.count > 0);
}

// What an empty card area says: "no sources" only when none is configured;
// sources that all failed say so. Null when the error line says it all.
export function emptyTrendsKey(
  payload: PublicTrends | null,
  selected: string,
): 'noTrendItems' | 'noTrendSources' | 'trendSourcesAllFailed' | null {
  if (selected) return 'noTrendItems';
  if (!payload) return null;
  const status = payload.publicStatus;
  const total = status?.total ?? payload.sources?.length ?? 0;
  if (total === 0) return 'noTrendSources';
  return (status?.failed ?? 0) >= total ? 'trendSourcesAllFailed' : 'noTrendItems';
}

export function visibleCards(cards: TrendCard[], category: string, query: string): TrendCard[] {
  const inCategory = category ? cards.filter((card) => card.category === category) : cards;
  const needle = query.trim().toLowerCase();
  if (!needle) return inCategory;
  return inCategory
    .map((card) => ({
      ...card,
      items: card.items.filter((item) =>
        `${item.title} ${item.summary || ''} ${card.sourceName}`.toLowerCase().includes(needle),
      ),
    }))
    .filter((card) => card.items.length);
}

export function itemKey(card: TrendCard, item: TrendItem, position: number): string {
  return `${card.sourceId}-${item.id}-${position}`;
}

export function failureList(failures: Array<Partial<FailedSource>>, privateSource: string): string {
  return failures
    .map((failure) => {
      const name = failure.sourceName || failure.sourceId || privateSource;
      return failure.error ? `${name}(${failure.error})` : name;
    })
    .join('；');
}

export function formatCardTime(value: string | null | undefined): string {
  if (!value) return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  return formatDate(date, 'dayAndTime');
}

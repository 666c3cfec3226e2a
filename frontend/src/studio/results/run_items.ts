import i18next from 'i18next';
import { toUserMessage } from '../../shared/errors/user_message';
import type { MediaItem } from '../../shared/workflow_snapshot';

// The items of the results step and the pure rules over them.

export type ItemStatus = 'pending' | 'generating' | 'completed' | 'failed';

export interface ResultItem {
  id: number;
  status: ItemStatus;
  url?: string;
  remoteUrl?: string;
  path?: string;
  // The failure in the words of the gateway or a tool, or (a record saved
  // before the keys) the page's own text as it was shown then.
  error?: string;
  errorKey?: ItemFailureKey;
  startedAt?: number;
  sourceUrl?: string;
}

export const ITEM_CONCURRENCY = 3;
export const SLOW_ITEM_MS = 180_000;

// The failures the page words itself are stored on an item as a key and
// worded when shown, so that the text follows the UI's language.
const ITEM_FAILURE_KEYS = [
  'itemStopped',
  'itemFailed',
  'itemServiceFailed',
  'itemImageLoadFailed',
  'itemVideoLoadFailed',
  'itemIllustrationLoadFailed',
] as const;
export type ItemFailureKey = (typeof ITEM_FAILURE_KEYS)[number];
export type MediaLoadFailure = Extract<ItemFailureKey, `item${string}LoadFailed`>;
export type ItemFailure = Pick<ResultItem, 'error' | 'errorKey'>;

// How a stopped item was saved before the keys.
const SAVED_STOPPED_TEXT = '已停止生成，可点击刷新重新生成';

function isItemFailureKey(value: unknown): value is ItemFailureKey {
  return (ITEM_FAILURE_KEYS as readonly unknown[]).includes(value);
}

// An item failed with `failure`: its own words when it has any, else the key
// of the text that says what failed.
export function itemFailure(failure: unknown, key: ItemFailureKey): ItemFailure {
  const fallback = i18next.t(key);
  const text = toUserMessage(failure, fallback);
  return text === fallback ? { errorKey: key } : { error: text };
}

// The item as failed: a failure replaces the previous one whole.
export function failedItem(item: ResultItem, failure: ItemFailure): ResultItem {
  return { ...item, status: 'failed', error: failure.error, errorKey: failure.errorKey, startedAt: undefined };
}

// The failure text of an item, in the UI's language when it is a key.
export function itemErrorText(item: ItemFailure, translate: (key: ItemFailureKey) => string = (key) => i18next.t(key)): string {
  return item.errorKey ? translate(item.errorKey) : (item.error ?? '');
}

const STATUSES = new Set<string>(['pending', 'generating', 'completed', 'failed']);

function optionalText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

// Saved items as this screen shows them. Nothing unfinished is saved any
// more, but an item a record kept from an unfinished run has no request
// behind it: it is left out, so that the run generates it again. An article
// illustration waiting for its prompt stays pending.
export function restoredItems(saved: unknown, type: string): ResultItem[] {
  if (!Array.isArray(saved)) return [];
  return saved.flatMap((entry: unknown) => {
    if (entry === null || typeof entry !== 'object') return [];
    const record = entry as Record<string, unknown>;
    const id = Number(record.id);
    if (!Number.isInteger(id)) return [];
    const status = STATUSES.has(String(record.status)) ? (record.status as ItemStatus) : 'failed';
    const awaitingPrompt = type === 'article' && id !== 0 && status === 'pending';
    if ((status === 'pending' && !awaitingPrompt) || status === 'generating') return [];
    const item: ResultItem = {
      id,
      status,
      url: optionalText(record.url),
      remoteUrl: optionalText(record.remoteUrl),
      path: optionalText(record.path),
      error: optionalText(record.error),
      errorKey: isItemFailureKey(record.errorKey) ? record.errorKey : undefined,
      sourceUrl: optionalText(record.sourceUrl),
    };
    return [Object.fromEntries(Object.entries(item).filter(([, value]) => value !== undefined)) as unknown as ResultItem];
  });
}

// The items as the snapshot types them, for the helpers shared with publishing.
export function asMediaItems(items: readonly ResultItem[]): MediaItem[] {
  return items.map((item) => ({ ...item, id: String(item.id) }));
}

// Stopped by the user: shown as stopped, not as a failure.
export function isStopped(item: ResultItem): boolean {
  return item.status === 'failed' && (item.errorKey === 'itemStopped' || item.error === SAVED_STOPPED_TEXT);
}

export function isDone(item: ResultItem): boolean {
  return item.status === 'completed' && Boolean(item.url);
}

export function allCompleted(items: ResultItem[]): boolean {
  return items.length > 0 && items.every((item) => item.status === 'completed');
}

// Workers take ids from the front of the shared queue until it is empty, so
// items start in order and an id taken out of the queue meanwhile is skipped.
export async function runWithConcurrency<T>(queue: T[], limit: number, worker: (item: T) => Promise<void>): Promise<void> {
  const count = Math.min(Math.max(1, limit), queue.length);
  const loop = async () => {
    for (let next = queue.shift(); next !== undefined; next = queue.shift()) await worker(next);
  };
  await Promise.all(Array.from({ length: count }, loop));
}

// The elapsed time of a generating item: "N秒", from a minute on "M分SS秒".
export function formatElapsed(ms: number): string {
  const seconds = Math.floor(Math.max(0, ms) / 1000);
  if (seconds < 60) return `${seconds}秒`;
  return `${Math.floor(seconds / 60)}分${String(seconds % 60).padStart(2, '0')}秒`;
}

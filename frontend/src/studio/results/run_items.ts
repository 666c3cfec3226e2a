import type { MediaItem } from '../../shared/workflow_snapshot';

// The items of the results step and the pure rules over them.

export type ItemStatus = 'pending' | 'generating' | 'completed' | 'failed';

export interface ResultItem {
  id: number;
  status: ItemStatus;
  url?: string;
  remoteUrl?: string;
  path?: string;
  error?: string;
  startedAt?: number;
  sourceUrl?: string;
}

export const ITEM_CONCURRENCY = 3;
export const SLOW_ITEM_MS = 180_000;
export const STOPPED_TEXT = '已停止生成，可点击刷新重新生成';
export const BATCH_FAILED_TEXT = '内容生成失败';
export const SINGLE_FAILED_TEXT = '服务连接失败，请检查后端服务后重试';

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
  return item.status === 'failed' && item.error === STOPPED_TEXT;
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

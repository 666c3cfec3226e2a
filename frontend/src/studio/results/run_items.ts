import type { MediaItem } from '../../shared/workflow_snapshot';

// The items of the results step and the pure rules over them.

export type ItemStatus = 'pending' | 'generating' | 'completed' | 'failed';

export interface ResultItem {
  id: number;
  status: ItemStatus;
  url?: string;
  remoteUrl?: string;
  path?: string;
  // The last failure's text, stored with the record and sent with it.
  error?: string;
  startedAt?: number;
  sourceUrl?: string;
}

export const ITEM_CONCURRENCY = 3;
export const SLOW_ITEM_MS = 180_000;

// The item failures the page words itself.
export const ITEM_STOPPED = '已停止生成，可点击刷新重新生成';
export const ITEM_FAILED = '内容生成失败';
export const ITEM_SERVICE_FAILED = '服务连接失败，请检查后端服务后重试';

// Media that cannot be shown, by the element that failed to load it.
export const LOAD_FAILURES = {
  itemImageLoadFailed: '图片加载失败，请重新生成',
  itemVideoLoadFailed: '视频加载失败，请重新生成',
  itemIllustrationLoadFailed: '正文插图加载失败，请重新生成',
} as const;
export type MediaLoadFailure = keyof typeof LOAD_FAILURES;

// Records saved for a while stored a page-worded failure as a key; each is
// read as its text.
const SAVED_FAILURE_KEYS: Readonly<Record<string, string>> = {
  itemStopped: ITEM_STOPPED,
  itemFailed: ITEM_FAILED,
  itemServiceFailed: ITEM_SERVICE_FAILED,
  ...LOAD_FAILURES,
};

// The item as failed: a failure replaces the previous one.
export function failedItem(item: ResultItem, error: string): ResultItem {
  return { ...item, status: 'failed', error, startedAt: undefined };
}

const STATUSES = new Set<string>(['pending', 'generating', 'completed', 'failed']);

function optionalText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function savedError(record: Record<string, unknown>): string | undefined {
  const key = record.errorKey;
  const worded = typeof key === 'string' && Object.hasOwn(SAVED_FAILURE_KEYS, key) ? SAVED_FAILURE_KEYS[key] : undefined;
  return optionalText(record.error) ?? worded;
}

// Saved items as this screen shows them: each keeps its saved state.
export function restoredItems(saved: unknown): ResultItem[] {
  if (!Array.isArray(saved)) return [];
  return saved.flatMap((entry: unknown) => {
    if (entry === null || typeof entry !== 'object') return [];
    const record = entry as Record<string, unknown>;
    const id = Number(record.id);
    if (!Number.isInteger(id)) return [];
    const status = STATUSES.has(String(record.status)) ? (record.status as ItemStatus) : 'failed';
    const item: ResultItem = {
      id,
      status,
      url: optionalText(record.url),
      remoteUrl: optionalText(record.remoteUrl),
      path: optionalText(record.path),
      error: savedError(record),
      startedAt: status === 'generating' && typeof record.startedAt === 'number' ? record.startedAt : undefined,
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
  return item.status === 'failed' && item.error === ITEM_STOPPED;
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

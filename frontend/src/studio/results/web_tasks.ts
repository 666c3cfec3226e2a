import { toUserMessage } from '../../shared/errors/user_message';
import type { ModelOverrides, OutlineData } from '../../shared/workflow_snapshot';
import { abortError } from '../workspace/run_guard';
import { postWebTask, postWebTaskCancel, webTaskStatus, type TaskStatus } from './api';
import { ITEM_FAILED, ITEM_SERVICE_FAILED, type ResultItem } from './run_items';
import { backendGenerationMode } from './video_modes';

// The browser deployment's generation: one web-backend task for the
// requested items, followed by polling.
export const POLL_MS = 1500;
export const FAILED_POLLS_LIMIT = 3;
const TERMINAL = new Set(['completed', 'failed', 'cancelled']);

export async function startWebTask(outline: OutlineData, ids: number[], overrides: ModelOverrides): Promise<string> {
  return postWebTask({
    outline,
    items: ids,
    ...(outline.type === 'content_video' && { generation_mode: backendGenerationMode(outline) }),
    ...(Object.keys(overrides).length > 0 && { model_overrides: overrides }),
  });
}

export function cancelWebTask(taskId: string): void {
  postWebTaskCancel(taskId).catch((error: unknown) => console.warn('Cancel generation task failed', error));
}

export function isTerminal(status: string | undefined): boolean {
  return TERMINAL.has(status ?? '');
}

// The items as a status answer leaves them; a finished item that was not
// asked for stays as it is.
export function itemsAfterStatus(items: ResultItem[], requested: number[], task: TaskStatus, now: number): ResultItem[] {
  const terminal = isTerminal(task.status);
  return items.map((item): ResultItem => {
    if (!requested.includes(item.id) && item.status === 'completed') return item;
    const result = task.results?.find((entry) => entry.index === item.id);
    if (result?.url) return { id: item.id, status: 'completed', url: result.url };
    if (result?.status === 'failed') return { id: item.id, status: 'failed', error: toUserMessage(result.error, ITEM_FAILED) };
    if (item.status === 'completed') return item;
    if (task.status === 'running') return { ...item, status: 'generating', startedAt: item.startedAt ?? now };
    if (terminal) return { id: item.id, status: 'failed', error: toUserMessage(task.error, ITEM_FAILED) };
    return { id: item.id, status: 'pending' };
  });
}

const sleep = (ms: number, signal: AbortSignal) =>
  new Promise<void>((resolve, reject) => {
    const timer = setTimeout(resolve, ms);
    signal.addEventListener('abort', () => {
      clearTimeout(timer);
      reject(abortError());
    }, { once: true });
  });

// Polls the task until it ends; each answer goes to `onStatus`. Three failed
// status calls in a row end it with the connection failure.
export async function followWebTask(taskId: string, signal: AbortSignal, onStatus: (task: TaskStatus) => void): Promise<void> {
  let failures = 0;
  for (;;) {
    await sleep(POLL_MS, signal);
    let task: TaskStatus;
    try {
      task = await webTaskStatus(taskId);
    } catch (error) {
      if (signal.aborted) throw abortError();
      console.error(error);
      failures += 1;
      if (failures >= FAILED_POLLS_LIMIT) throw new Error(ITEM_SERVICE_FAILED, { cause: error });
      continue;
    }
    if (signal.aborted) throw abortError();
    failures = 0;
    onStatus(task);
    if (isTerminal(task.status)) return;
  }
}

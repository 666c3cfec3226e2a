import { invokeSqlite } from './api';
import { isHistoryType, taskTypeLabel, type HistoryType } from './history_text';

export interface GenerationTask {
  id: string;
  historyId?: string;
  recordType: string;
  stage: string;
  status: string;
  title?: string;
  error?: string;
  metadata?: Record<string, unknown>;
  startedAt?: string;
  finishedAt?: string;
}

export interface RunningTaskSummary {
  total: number;
  byType: Record<string, number>;
}

// Shown when a refusal carries no text of its own.
export const CAPACITY_FALLBACK = '当前已有任务正在生成，请稍后再试';

export const TOTAL_TASK_LIMIT = 3;
const TYPE_LIMITS: Record<HistoryType, number> = {
  image: 3,
  article: 3,
  poster: 3,
  content_video: 2,
  short_drama: 2,
};

export function upsertGenerationTask(task: GenerationTask): Promise<unknown> {
  return invokeSqlite('db_upsert_generation_task', { task: { ...task, metadata: task.metadata ?? {} } });
}

export async function getRunningTaskSummary(): Promise<RunningTaskSummary> {
  const answer = await invokeSqlite('db_running_task_summary');
  return answer ?? { total: 0, byType: {} };
}

export async function ensureTaskCapacity(contentType: string): Promise<void> {
  if (!isHistoryType(contentType)) return;
  const summary = await getRunningTaskSummary();
  if ((summary.total ?? 0) >= TOTAL_TASK_LIMIT) {
    throw new Error('当前已有 3 个任务正在生成，请等待任意一个完成后再开始新的创作。');
  }
  const limit = TYPE_LIMITS[contentType];
  if ((summary.byType?.[contentType] ?? 0) >= limit) {
    const label = taskTypeLabel(contentType);
    throw new Error(`当前${label}已有 ${limit} 个任务正在生成，请等待完成后再开始新的${label}。`);
  }
}

import i18next from 'i18next';
import { invokeSqlite } from './api';
import { isHistoryType, type HistoryType } from './history_text';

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

export const TOTAL_TASK_LIMIT = 3;
const TYPE_LIMITS: Record<HistoryType, number> = {
  image: 3,
  article: 3,
  poster: 3,
  content_video: 2,
  short_drama: 2,
};

const KIND_KEYS: Record<HistoryType, string> = {
  image: 'taskKindImage',
  poster: 'taskKindPoster',
  article: 'taskKindArticle',
  content_video: 'taskKindContentVideo',
  short_drama: 'taskKindShortDrama',
};

// Shown when a refusal carries no text of its own.
export function capacityFallbackText(): string {
  return i18next.t('taskCapacityFallback');
}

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
    throw new Error(i18next.t('taskLimitTotal', { limit: TOTAL_TASK_LIMIT }));
  }
  const limit = TYPE_LIMITS[contentType];
  if ((summary.byType?.[contentType] ?? 0) >= limit) {
    throw new Error(i18next.t('taskLimitOfKind', { kind: i18next.t(KIND_KEYS[contentType]), limit }));
  }
}

export interface VideoTask {
  id: string;
  status: string;
  downloadUrl: string;
  downloadDir?: string;
  filename?: string;
  error?: string;
}

export interface DownloadResult {
  ok: boolean;
  error?: string;
  task?: VideoTask;
}

type Loose = Record<string, unknown>;

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

// Accepts the native camelCase task and the web backend's snake_case one.
export function normalizeVideoTask(task: unknown): VideoTask | null {
  if (task === null || task === undefined || typeof task !== 'object') return null;
  const raw = task as Loose;
  const normalized: VideoTask = {
    id: text(raw.id),
    status: text(raw.status) || 'completed',
    downloadUrl: text(raw.downloadUrl) || text(raw.download_url),
  };
  const downloadDir = text(raw.downloadDir) || text(raw.download_dir);
  if (downloadDir) normalized.downloadDir = downloadDir;
  if (text(raw.filename)) normalized.filename = text(raw.filename);
  if (text(raw.error)) normalized.error = text(raw.error);
  return normalized;
}

export function normalizeDownloadResult(answer: unknown): DownloadResult {
  const raw = (answer ?? {}) as Loose;
  const result: DownloadResult = { ok: Boolean(raw.ok) };
  if (text(raw.error)) result.error = text(raw.error);
  const task = normalizeVideoTask(raw.task);
  if (task) result.task = task;
  return result;
}

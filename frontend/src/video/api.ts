import { invokeIfDesktop, invokeLocalOnly } from '../shared/bridge/command_calls';
import { desktopBridge } from '../shared/bridge/desktop_bridge';
import { toWebviewSrc } from '../shared/bridge/file_sources';
import { apiFetch, jsonRequestHeaders, requestHeaders } from '../shared/bridge/request_helpers';
import { normalizeDownloadResult, normalizeVideoTask, type DownloadResult, type VideoTask } from '../shared/bridge/video_tasks';
import { ensureOk } from '../shared/errors/user_message';

type Loose = Record<string, unknown>;

// The video tools' three calls: the native command inside the shell, the web
// backend outside it.

export async function parseVideo(url: string, cookie?: string): Promise<Loose> {
  const local = await invokeIfDesktop('parse_video', { url, cookie });
  if (local.available) {
    return { ...local.result, thumbnail: toWebviewSrc(local.result.thumbnail) };
  }
  const response = await apiFetch('/api/tools/video/parse', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify({ url, cookie }),
  });
  await ensureOk(response, 'Failed to parse video');
  return (await response.json()) as Loose;
}

export async function startVideoDownload(url: string, cookie?: string, format?: string): Promise<DownloadResult> {
  const local = await invokeIfDesktop('download_video', { url, cookie, format });
  if (local.available) return normalizeDownloadResult(local.result);
  const response = await apiFetch('/api/tools/video/download', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify({ url, cookie, format }),
  });
  await ensureOk(response, 'Failed to download video');
  return normalizeDownloadResult(await response.json());
}

export async function getVideoDownloadTask(taskId: string): Promise<VideoTask | null> {
  const local = await invokeLocalOnly('get_video_task', { taskId });
  if (local !== null) return normalizeVideoTask(local);
  const response = await apiFetch(`/api/tools/video/tasks/${encodeURIComponent(taskId)}`, {
    headers: requestHeaders(),
  });
  await ensureOk(response, 'Failed to fetch video task');
  return normalizeVideoTask(await response.json());
}

// The downloaded file, with the system's program for it.
export const openDownloadedFile = (pathOrUrl: string): Promise<boolean> => desktopBridge.openLocalFile(pathOrUrl);

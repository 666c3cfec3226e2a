import { ApiError, ensureOk } from '../errors/user_message';
import { invokeIfDesktop, invokeLocalOnly, invokeLocalRequired, isDesktopRuntime } from './command_calls';
import { assetUrlToPath, convertLocalPath, isWebUrl, toWebviewSrc } from './file_sources';
import { apiFetch, jsonRequestHeaders, requestHeaders } from './request_helpers';
import { saveToDownloads } from './saved_files';
import { isDesktopShell } from './shell_api';
import { normalizeDownloadResult, normalizeVideoTask, type DownloadResult, type VideoTask } from './video_tasks';

type Loose = Record<string, unknown>;

// open_file declines asset-protocol URLs, so the file behind one is opened
// by its path; otherwise the fallback would fetch the page's own index.
function localTarget(pathOrUrl: string): string {
  return assetUrlToPath(pathOrUrl) ?? pathOrUrl;
}

async function openWithSystem(pathOrUrl: string): Promise<boolean> {
  return Boolean(await invokeLocalOnly('open_file', { path: localTarget(pathOrUrl) }));
}

async function parseVideo(url: string, cookie?: string): Promise<Loose> {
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

async function startVideoDownload(url: string, cookie?: string, format?: string): Promise<DownloadResult> {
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

async function getVideoDownloadTask(taskId: string): Promise<VideoTask | null> {
  const local = await invokeLocalOnly('get_video_task', { taskId });
  if (local !== null) return normalizeVideoTask(local);
  const response = await apiFetch(`/api/tools/video/tasks/${encodeURIComponent(taskId)}`, {
    headers: requestHeaders(),
  });
  await ensureOk(response, 'Failed to fetch video task');
  return normalizeVideoTask(await response.json());
}

const DOWNLOAD_FAILED_TEXT = 'Failed to download file';

// A host that answers unknown paths with the page's own document would
// otherwise have that HTML saved under the user's file name.
function isPageDocument(response: Response): boolean {
  return (response.headers.get('content-type') ?? '').toLowerCase().startsWith('text/html');
}

// Inside the shell the file is saved into the download folder and its path
// answered (opening it is openLocalFile's part); in a browser the browser
// saves it, and the answer is null.
async function downloadFile(pathOrUrl: string, fileName?: string): Promise<string | null> {
  if (isDesktopShell()) return saveToDownloads(pathOrUrl, fileName || 'download');
  if (isWebUrl(pathOrUrl)) {
    window.open(pathOrUrl, '_blank', 'noopener,noreferrer');
    return null;
  }
  const response = await apiFetch(pathOrUrl, { headers: requestHeaders() });
  await ensureOk(response, DOWNLOAD_FAILED_TEXT);
  if (isPageDocument(response)) throw new ApiError(DOWNLOAD_FAILED_TEXT, response.status, null);
  const objectUrl = URL.createObjectURL(await response.blob());
  const link = document.createElement('a');
  link.href = objectUrl;
  link.download = fileName || 'download';
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(objectUrl);
  return null;
}

async function openLocalFile(pathOrUrl: string): Promise<boolean> {
  if (await openWithSystem(pathOrUrl)) return true;
  if (isWebUrl(pathOrUrl)) {
    window.open(pathOrUrl, '_blank', 'noopener,noreferrer');
    return true;
  }
  return false;
}

async function mergeVideos(urls: string[], replaces?: string): Promise<Loose | null> {
  if (urls.length === 0) return null;
  const answer = await invokeLocalOnly('merge_videos', { request: { urls, ...(replaces && { replaces }) } });
  if (answer && typeof answer === 'object' && typeof answer.path === 'string') {
    const url = convertLocalPath(answer.path);
    return url === null ? answer : { ...answer, url };
  }
  return answer;
}

export const desktopBridge = {
  invokeLocalOnly,
  invokeLocalRequired,
  isDesktopRuntime,
  parseVideo,
  startVideoDownload,
  getVideoDownloadTask,
  downloadFile,
  openLocalFile,
  mergeVideos,
};

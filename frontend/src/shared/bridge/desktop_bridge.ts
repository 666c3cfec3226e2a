import { ApiError, ensureOk } from '../errors/user_message';
import { invokeLocalOnly, invokeLocalRequired, isDesktopRuntime } from './command_calls';
import { assetUrlToPath, convertLocalPath, isWebUrl } from './file_sources';
import { apiFetch, requestHeaders } from './request_helpers';
import { saveToDownloads } from './saved_files';
import { isDesktopShell } from './shell_api';

type Loose = Record<string, unknown>;

// open_file declines asset-protocol URLs, so the file behind one is opened
// by its path; otherwise the fallback would fetch the page's own index.
function localTarget(pathOrUrl: string): string {
  return assetUrlToPath(pathOrUrl) ?? pathOrUrl;
}

async function openWithSystem(pathOrUrl: string): Promise<boolean> {
  return Boolean(await invokeLocalOnly('open_file', { path: localTarget(pathOrUrl) }));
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
  downloadFile,
  openLocalFile,
  mergeVideos,
};

import { ApiError, ensureOk } from '../errors/user_message';
import { invokeLocalOnly, invokeLocalRequired, isDesktopRuntime } from './command_calls';
import { assetUrlToPath, convertLocalPath, isWebUrl } from './file_sources';
import { saveBlob } from '../download_link';
import { apiFetch, requestHeaders } from './request_helpers';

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

// Inside the shell a local file opens with the system's program for it; a web
// address goes to a new window, which the shell hands to the system browser;
// anything else is fetched and saved through a download link.
async function downloadFile(pathOrUrl: string, fileName?: string): Promise<void> {
  if (await openWithSystem(pathOrUrl)) return;
  if (isWebUrl(pathOrUrl)) {
    window.open(pathOrUrl, '_blank', 'noopener,noreferrer');
    return;
  }
  const response = await apiFetch(pathOrUrl, { headers: requestHeaders() });
  await ensureOk(response, DOWNLOAD_FAILED_TEXT);
  if (isPageDocument(response)) throw new ApiError(DOWNLOAD_FAILED_TEXT, response.status, null);
  saveBlob(await response.blob(), fileName || 'download');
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

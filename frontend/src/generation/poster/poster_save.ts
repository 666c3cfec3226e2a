import { isDesktopShell } from '../../shared/bridge/shell_api';
import { clickDownloadLink, saveBlob } from '../../shared/download_link';
import { downloadPoster } from './api';

export function posterFileName(now: number = Date.now()): string {
  return `poster-${now}.png`;
}

// The blob a data URL holds, decoded in the page: a data URL is never fetched.
export function dataUrlBlob(url: string): Blob {
  const comma = url.indexOf(',');
  const header = url.slice('data:'.length, comma < 0 ? undefined : comma);
  const payload = comma < 0 ? '' : url.slice(comma + 1);
  const type = header.split(';')[0] || 'image/png';
  if (!/;base64$/i.test(header)) return new Blob([decodeURIComponent(payload)], { type });
  const text = atob(payload);
  const bytes = new Uint8Array(text.length);
  for (let position = 0; position < text.length; position += 1) bytes[position] = text.charCodeAt(position);
  return new Blob([bytes], { type });
}

// Saves a poster; resolves only once it was handed over, throws otherwise.
// A data URL never leaves the page. Inside the shell nothing answers the web
// backend's download path, so a remote poster goes through the bridge's
// download instead (the system browser gets its address).
export async function savePosterImage(url: string, fileName: string = posterFileName()): Promise<void> {
  if (url.startsWith('data:')) {
    saveBlob(dataUrlBlob(url), fileName);
    return;
  }
  if (isDesktopShell()) {
    await downloadPoster(url, fileName);
    return;
  }
  clickDownloadLink(
    `/api/generate/download?url=${encodeURIComponent(url)}&filename=${encodeURIComponent(fileName)}`,
    fileName,
  );
}

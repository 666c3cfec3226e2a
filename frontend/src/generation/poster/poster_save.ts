import { isDesktopShell } from '../../shared/bridge/shell_api';
import { saveInDownloadFolder } from './api';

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

function clickDownloadLink(href: string, fileName: string): void {
  const link = document.createElement('a');
  link.href = href;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
}

// Saves a poster; resolves only once it was handed over, throws otherwise.
// Inside the shell every poster goes into the download folder and the answer
// is its path (the shell downloads a data URL itself, no request leaves the
// machine for it); in a browser a data URL never leaves the page, and the
// answer is null.
export async function savePosterImage(url: string, fileName: string = posterFileName()): Promise<string | null> {
  if (isDesktopShell()) return saveInDownloadFolder(url, fileName);
  if (url.startsWith('data:')) {
    const objectUrl = URL.createObjectURL(dataUrlBlob(url));
    try {
      clickDownloadLink(objectUrl, fileName);
    } finally {
      URL.revokeObjectURL(objectUrl);
    }
    return null;
  }
  clickDownloadLink(
    `/api/generate/download?url=${encodeURIComponent(url)}&filename=${encodeURIComponent(fileName)}`,
    fileName,
  );
  return null;
}

import { isDesktopShell, shellApi } from './shell_api';

export interface FileResult {
  path?: string;
  url?: string;
  [key: string]: unknown;
}

export function isWebUrl(value: string): boolean {
  return /^https?:\/\//i.test(value);
}

// The asset-protocol URL of a local path, or null when the conversion is not
// to be had (outside the shell, or the shell's conversion failed).
export function convertLocalPath(path: string): string | null {
  if (!isDesktopShell()) return null;
  const api = shellApi();
  if (!api || typeof api.convertFileSrc !== 'function') return null;
  try {
    return api.convertFileSrc(path);
  } catch {
    return null;
  }
}

export function toWebviewSrc(value: string | null | undefined): string {
  if (!value) return '';
  if (isWebUrl(value) || /^(data|asset):/i.test(value)) return value;
  return convertLocalPath(value) ?? value;
}

export function withWebviewUrl<T extends FileResult>(file: T): T & { url: string } {
  if (file.path) {
    const converted = convertLocalPath(file.path);
    return { ...file, url: converted ?? (file.url || file.path) };
  }
  return { ...file, url: file.url || '' };
}

// The local path behind an "asset://localhost/<encoded path>" URL, or null.
export function assetUrlToPath(value: string): string | null {
  const match = /^asset:\/\/localhost\/(.+)$/i.exec(value);
  if (!match) return null;
  try {
    return decodeURIComponent(match[1]);
  } catch {
    return null;
  }
}

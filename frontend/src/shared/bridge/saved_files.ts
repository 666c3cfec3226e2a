import { rejectionText } from './command_calls';
import { toWebviewSrc } from './file_sources';
import { requireShellApi } from './shell_api';

// A text saved as a file: a data URL, which the shell downloads like any address.
export function textDataUrl(content: string, type: string): string {
  return `data:${type},${encodeURIComponent(content)}`;
}

// Saves a web, data or local address into the download folder under the name
// (the shell picks "name (1).png" beside a file of that name); answers the
// saved file's path once the file is there, throws with the shell's reason.
export async function saveToDownloads(pathOrUrl: string, fileName: string): Promise<string> {
  const api = requireShellApi();
  if (typeof api.saveToDownloads !== 'function') throw new Error('desktop shell cannot save files');
  try {
    return await api.saveToDownloads(toWebviewSrc(pathOrUrl.trim()), fileName);
  } catch (reason) {
    throw new Error(rejectionText(reason), { cause: reason });
  }
}

// Shows a saved file in its folder, in the system's file manager.
export async function showInFolder(path: string): Promise<void> {
  await requireShellApi().invoke('plugin:opener|reveal_item_in_dir', { path });
}

// "下载/name.png": the saved file as the user finds it, under its folder's name.
export function savedPlace(path: string): string {
  const parts = path.split('/').filter(Boolean);
  return parts.slice(-2).join('/');
}

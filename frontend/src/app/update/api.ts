import { rejectionText } from '../../shared/bridge/command_calls';
import { requireShellApi, SHELL_API_MISSING_TEXT } from '../../shared/bridge/shell_api';

// The updater's calls: the shell's app, updater and process operations, and
// the release feed.

async function invokeShell(operation: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await requireShellApi().invoke(operation, args);
  } catch (reason) {
    // The shell rejects with a text, and a text is not an error object.
    if (reason instanceof Error) throw reason;
    throw rejectionText(reason);
  }
}

export async function programVersion(): Promise<string> {
  return String(await invokeShell('plugin:app|version'));
}

// The shell updater's description of an installable release, or null.
export function checkInShell(): Promise<unknown> {
  return invokeShell('plugin:updater|check');
}

// Installs the release the shell found as `rid`; each progress message goes
// to `onMessage`.
export async function downloadAndInstall(rid: number, onMessage: (message: unknown) => void): Promise<void> {
  const channel = requireShellApi().createChannel?.(onMessage);
  try {
    await invokeShell('plugin:updater|download_and_install', { rid, onEvent: channel?.id ?? null });
  } finally {
    channel?.close();
  }
}

export async function restartProgram(): Promise<void> {
  await invokeShell('plugin:process|restart');
}

export async function exitApplication(): Promise<void> {
  await invokeShell('plugin:process|exit', { code: 0 });
}

// The feed's address: the shell's, so the page and the shell's updater
// always read the same feed.
export function updateFeedUrl(): string {
  const url = requireShellApi().updateFeedUrl;
  if (!url) throw new Error(SHELL_API_MISSING_TEXT);
  return url;
}

// The feed's manifest, read afresh (a new query each time, nothing cached).
export async function readFeedManifest(feedUrl: string): Promise<unknown> {
  const response = await fetch(`${feedUrl}?t=${Date.now()}`, { cache: 'no-store' });
  if (!response.ok) throw new Error(`manifest_http_${response.status}`);
  return response.json();
}

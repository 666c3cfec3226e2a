import { isDesktopRuntime, rejectionText } from '../../shared/bridge/command_calls';
import { requireShellApi } from '../../shared/bridge/shell_api';
import { fetchUpdateManifest, type UpdateManifestFields } from './update_manifest';
import { compareVersions } from './versions';

// One progress event of an install: "Started" (data.contentLength),
// "Progress" (data.chunkLength) or "Finished".
export interface UpdateEvent {
  event: 'Started' | 'Progress' | 'Finished';
  data?: { contentLength?: number; chunkLength?: number };
}

// What the shell's updater found: a release it can install.
export interface UpdateHandle {
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
  downloadAndInstall(onEvent: (event: UpdateEvent) => void): Promise<void>;
}

export interface UpdateCheckResult extends UpdateManifestFields {
  available: boolean;
  currentVersion: string;
  update: UpdateHandle | null;
}

interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
}

async function invokeShell(operation: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await requireShellApi().invoke(operation, args);
  } catch (reason) {
    // The shell rejects with a text, and a text is not an error object.
    if (reason instanceof Error) throw reason;
    throw rejectionText(reason);
  }
}

function makeUpdateHandle(metadata: UpdateMetadata): UpdateHandle {
  return {
    currentVersion: metadata.currentVersion,
    version: metadata.version,
    date: metadata.date ?? null,
    body: metadata.body ?? null,
    rawJson: metadata.rawJson,
    async downloadAndInstall(onEvent) {
      const api = requireShellApi();
      const channel = api.createChannel?.((message) => onEvent(message as UpdateEvent));
      try {
        await invokeShell('plugin:updater|download_and_install', { rid: metadata.rid, onEvent: channel?.id ?? null });
      } finally {
        channel?.close();
      }
    },
  };
}

async function findInstallableUpdate(): Promise<UpdateHandle | null> {
  try {
    const metadata = (await invokeShell('plugin:updater|check')) as UpdateMetadata | null;
    return metadata ? makeUpdateHandle(metadata) : null;
  } catch {
    return null;
  }
}

// The feed's word on the newest release together with what the shell can
// install; null outside the desktop shell.
export async function checkUpdateAvailability(): Promise<UpdateCheckResult | null> {
  if (!(await isDesktopRuntime())) return null;
  const currentVersion = String(await invokeShell('plugin:app|version'));
  const manifest = await fetchUpdateManifest(currentVersion);
  const update = await findInstallableUpdate();
  const available =
    update !== null || (manifest.latestVersion !== '' && compareVersions(manifest.latestVersion, currentVersion) === 1);
  return { ...manifest, available, currentVersion, update };
}

// Installs and starts the new program; comes back only when something failed.
export async function installUpdateAndRelaunch(update: UpdateHandle, onEvent: (event: UpdateEvent) => void): Promise<void> {
  await update.downloadAndInstall(onEvent);
  await invokeShell('plugin:process|restart');
}

export async function exitApplication(): Promise<void> {
  await invokeShell('plugin:process|exit', { code: 0 });
}

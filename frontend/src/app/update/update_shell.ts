import { isDesktopRuntime } from '../../shared/bridge/command_calls';
import { checkInShell, downloadAndInstall, programVersion, restartProgram } from './api';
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

function makeUpdateHandle(metadata: UpdateMetadata): UpdateHandle {
  return {
    currentVersion: metadata.currentVersion,
    version: metadata.version,
    date: metadata.date ?? null,
    body: metadata.body ?? null,
    rawJson: metadata.rawJson,
    downloadAndInstall(onEvent) {
      return downloadAndInstall(metadata.rid, (message) => onEvent(message as UpdateEvent));
    },
  };
}

async function findInstallableUpdate(): Promise<UpdateHandle | null> {
  try {
    const metadata = (await checkInShell()) as UpdateMetadata | null;
    return metadata ? makeUpdateHandle(metadata) : null;
  } catch {
    return null;
  }
}

// The feed's word on the newest release together with what the shell can
// install; null outside the desktop shell.
export async function checkUpdateAvailability(): Promise<UpdateCheckResult | null> {
  if (!(await isDesktopRuntime())) return null;
  const currentVersion = await programVersion();
  const manifest = await fetchUpdateManifest(currentVersion);
  const update = await findInstallableUpdate();
  const available =
    update !== null || (manifest.latestVersion !== '' && compareVersions(manifest.latestVersion, currentVersion) === 1);
  return { ...manifest, available, currentVersion, update };
}

// Installs and starts the new program; comes back only when something failed.
export async function installUpdateAndRelaunch(update: UpdateHandle, onEvent: (event: UpdateEvent) => void): Promise<void> {
  await update.downloadAndInstall(onEvent);
  await restartProgram();
}

import { readFeedManifest, updateFeedUrl } from './api';
import { compareVersions } from './versions';

// What the page takes from the feed's manifest.
export interface UpdateManifestFields {
  latestVersion: string;
  notes: string;
  pubDate: string;
  minSupportedVersion: string;
  force: boolean;
}

type Loose = Record<string, unknown>;

function asText(value: unknown): string {
  if (value === undefined || value === null || value === '') return '';
  return String(value);
}

function textOrEmpty(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function firstFilled(manifest: Loose, ...keys: string[]): unknown {
  for (const key of keys) {
    const value = manifest[key];
    if (value !== undefined && value !== null && value !== '') return value;
  }
  return undefined;
}

// Truthy as the feed's authors may write it: a release marked "force":
// "false" is forced too, as any non-empty text is.
function isTruthy(value: unknown): boolean {
  return Boolean(value);
}

export function normalizeUpdateManifest(manifest: unknown, currentVersion: string): UpdateManifestFields {
  const fields: Loose = manifest !== null && typeof manifest === 'object' ? (manifest as Loose) : {};
  const latestVersion = asText(fields.version).trim();
  const minSupportedVersion = asText(firstFilled(fields, 'min_supported_version', 'minSupportedVersion')).trim();
  const flagged = ['force', 'force_update', 'forceUpdate'].some((key) => isTruthy(fields[key]));
  const belowMinimum =
    currentVersion !== '' && minSupportedVersion !== '' && compareVersions(currentVersion, minSupportedVersion) === -1;
  return {
    latestVersion,
    notes: textOrEmpty(fields.notes),
    pubDate: typeof fields.pub_date === 'string' ? fields.pub_date : textOrEmpty(fields.pubDate),
    minSupportedVersion,
    force: flagged || belowMinimum,
  };
}

export async function fetchUpdateManifest(currentVersion: string): Promise<UpdateManifestFields> {
  return normalizeUpdateManifest(await readFeedManifest(updateFeedUrl()), currentVersion);
}

import i18next from 'i18next';
import { isDesktopRuntime } from '../../shared/bridge/command_calls';
import type { FinalContent, MediaItem } from '../../shared/workflow_snapshot';
import { uploadForPublish } from './api';

// Before publishing, every local media file of the content gets a public URL
// (uploaded once per path and run); the content sent out names the public
// URLs everywhere, the content kept remembers them so they are not uploaded
// again.

export interface PublishMedia {
  publishContent: FinalContent | null;
  updatedContent: FinalContent | null;
  uploadedCount: number;
}

export function isHttpUrl(value: unknown): value is string {
  return typeof value === 'string' && /^https?:\/\//i.test(value.trim());
}

function nonEmptyText(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function sourceOf(item: MediaItem): string {
  return (nonEmptyText(item.path) || nonEmptyText(item.url)).split('?')[0];
}

const MIME_TYPES: [RegExp, string][] = [
  [/\.jpe?g$/, 'image/jpeg'],
  [/\.png$/, 'image/png'],
  [/\.webp$/, 'image/webp'],
  [/\.gif$/, 'image/gif'],
  [/\.(?:mp4|m4v)$/, 'video/mp4'],
  [/\.mov$/, 'video/quicktime'],
  [/\.webm$/, 'video/webm'],
];

export function guessPublishMimeType(item: MediaItem): string {
  const source = sourceOf(item).toLowerCase();
  return MIME_TYPES.find(([ending]) => ending.test(source))?.[1] ?? 'application/octet-stream';
}

export function publishFileName(item: MediaItem, index: number): string {
  const last = sourceOf(item).split('/').filter(Boolean).pop() ?? '';
  if (/\.[a-z0-9]+$/i.test(last)) return last;
  const subtype = guessPublishMimeType(item).split('/')[1].replace('jpeg', 'jpg');
  return `tessellarium-publish-${String(item.id ?? index)}.${subtype}`;
}

export async function resolvePublicUrl(item: MediaItem, index: number, cache: Map<string, string>): Promise<string> {
  if (isHttpUrl(item.remoteUrl)) return item.remoteUrl;
  const path = nonEmptyText(item.path);
  if (isHttpUrl(item.url) && !path) return item.url;
  if (!path) return '';
  const cached = cache.get(path);
  if (cached) return cached;
  const answer = await uploadForPublish({
    path,
    filename: publishFileName(item, index),
    mimeType: guessPublishMimeType(item),
    purpose: 'publish',
  });
  const publicUrl = nonEmptyText(answer.publicUrl).trim();
  if (!publicUrl) throw new Error(i18next.t('publishNoPublicUrl'));
  cache.set(path, publicUrl);
  return publicUrl;
}

export function replaceDeep(value: unknown, replacements: ReadonlyMap<string, string>): unknown {
  if (typeof value === 'string') {
    let text = value;
    for (const [from, to] of replacements) {
      if (from && from !== to) text = text.replaceAll(from, () => to);
    }
    return text;
  }
  if (Array.isArray(value)) return value.map((entry) => replaceDeep(entry, replacements));
  if (typeof value === 'object' && value !== null) {
    return Object.fromEntries(Object.entries(value).map(([key, entry]) => [key, replaceDeep(entry, replacements)]));
  }
  return value;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export async function uploadMediaForPublish(content: FinalContent | null): Promise<PublishMedia> {
  const unchanged = { publishContent: content, updatedContent: content, uploadedCount: 0 };
  if (!content || !(await isDesktopRuntime())) return unchanged;
  const items = Array.isArray(content.mediaItems) ? (content.mediaItems as unknown[]) : [];
  if (!items.length) return unchanged;
  const published = JSON.parse(JSON.stringify(content)) as FinalContent & { mediaItems: unknown[] };
  const kept = JSON.parse(JSON.stringify(content)) as FinalContent & { mediaItems: unknown[] };
  const replacements = new Map<string, string>();
  const cache = new Map<string, string>();
  let uploadedCount = 0;
  for (const [index, item] of items.entries()) {
    if (!isPlainObject(item) || item.status === 'failed') continue;
    const cachedBefore = cache.size;
    const publicUrl = await resolvePublicUrl(item, index, cache);
    if (!publicUrl) continue;
    if (cache.size > cachedBefore) uploadedCount += 1;
    for (const source of [item.url, item.path]) {
      if (typeof source === 'string' && source) replacements.set(source, publicUrl);
    }
    const out = published.mediaItems[index] as MediaItem;
    Object.assign(out, { remoteUrl: publicUrl, url: publicUrl });
    delete out.path;
    (kept.mediaItems[index] as MediaItem).remoteUrl = publicUrl;
  }
  return { publishContent: replaceDeep(published, replacements) as FinalContent, updatedContent: kept, uploadedCount };
}

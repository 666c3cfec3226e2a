import i18next from 'i18next';
import { isDesktopRuntime } from '../../shared/bridge/command_calls';
import { saveBlob } from '../../shared/download_link';
import { toUserMessage } from '../../shared/errors/user_message';
import { safeWebUrl } from '../../shared/ui/safe_url';
import type { OutlineData, OutlineItem } from '../../shared/workflow_snapshot';
import { entryIdentity, findEntry } from '../workspace/outline_items';
import { claimWorkspace } from '../workspace/run_guard';
import { useWorkflowStore } from '../workspace/store';
import { drawImageAsset, drawWebAssetImage, fetchImage, uploadImage } from './api';
import { ENTRY_LISTS, entryBrief, entryImageShape, referenceImagePrompt, type EntryKind } from './entry_prompts';
import { hasOverrides, stepOverrides } from './step_overrides';

// What an image action needs of the editor.
export interface ImageView {
  setGenerating(key: string, generating: boolean): void;
  alert(message: string): void;
}

const store = () => useWorkflowStore.getState();

function entriesOf(outline: OutlineData | null, kind: EntryKind): OutlineItem[] | undefined {
  const list = outline?.[ENTRY_LISTS[kind]];
  return Array.isArray(list) ? list : undefined;
}

// The key of an entry's "generating" and "load failed" marks: by identity,
// so that the marks move with the entry.
export function entryImageKey(kind: EntryKind, entry: object): string {
  return `${kind}-${String(entryIdentity(entry))}`;
}

// Where an answer for an entry goes: the same creation, the same entry
// wherever it moved. When the creation was switched or the entry removed,
// the answer is dropped (a cached file is left to the clean-up).
export interface EntryTarget {
  kind: EntryKind;
  entry: OutlineItem;
  write(patch: Record<string, unknown>): boolean;
}

export function entryTarget(kind: EntryKind, index: number): EntryTarget | null {
  const entry = entriesOf(store().outlineData, kind)?.[index];
  if (!entry) return null;
  const claim = claimWorkspace();
  const identity = entryIdentity(entry);
  return {
    kind,
    entry,
    write(patch) {
      if (!claim.holds()) return false;
      const position = findEntry(entriesOf(store().outlineData, kind), identity);
      if (position < 0) return false;
      if (kind === 'character') store().updateCharacterItem(position, patch);
      else if (kind === 'environment') store().updateEnvironmentItem(position, patch);
      else store().updateOutlineItem(position, patch, 'scene');
      return true;
    },
  };
}

function usableReference(value: unknown): string | undefined {
  return typeof value === 'string' && /^(https?|data):/i.test(value.trim()) ? value.trim() : undefined;
}

async function drawDesktop(kind: EntryKind, outline: OutlineData, entry: OutlineItem, brief: string, reference: string | undefined) {
  const overrides = stepOverrides(outline);
  const image = await drawImageAsset({
    prompt: referenceImagePrompt(kind, outline, entry, brief),
    ...entryImageShape(kind, outline),
    ...(usableReference(reference) !== undefined && { referenceImageUrl: usableReference(reference) }),
    ...(hasOverrides(overrides) && { modelOverrides: overrides }),
  });
  if (!image) throw new Error(i18next.t('imageUrlMissing'));
  return { image_url: image.url, image_path: image.path };
}

async function drawWeb(kind: EntryKind, outline: OutlineData, entry: OutlineItem, brief: string, reference: string | undefined) {
  const video = outline.type === 'content_video';
  const storyboard = kind === 'storyboard';
  const overrides = stepOverrides(outline);
  const body = {
    name: storyboard ? (video ? '视频分镜' : '分镜') : (entry.name ?? ''),
    description: brief,
    style: outline.style ?? '',
    strategy: outline.strategy ?? '',
    type: kind === 'character' ? '角色' : kind === 'environment' ? '场景' : '分镜',
    ...(storyboard && { characters: outline.characters ?? [], environments: outline.environments ?? [] }),
    reference_image_url: reference,
    reference_role: video && reference ? (outline.sourceImageRole ?? 'character') : undefined,
    ...(video && {
      reference_summary: outline.sourceImageSummary,
      reference_lock: outline.sourceImageLock,
      aspect_ratio: outline.aspect_ratio ?? '9:16',
    }),
    articleContent: outline.articleContent,
    ...(hasOverrides(overrides) && { model_overrides: overrides }),
  };
  return { image_url: await drawWebAssetImage(body) };
}

// Draws the image of one entry and stores it on that entry.
export async function generateEntryImage(kind: EntryKind, index: number, view: ImageView): Promise<void> {
  const outline = store().outlineData;
  const target = entryTarget(kind, index);
  if (!outline || !target) return;
  const key = entryImageKey(kind, target.entry);
  view.setGenerating(key, true);
  try {
    const reference = kind === 'storyboard' && outline.type === 'content_video' ? outline.sourceImages?.[0] : undefined;
    const brief = entryBrief(kind, outline, target.entry);
    const image = (await isDesktopRuntime())
      ? await drawDesktop(kind, outline, target.entry, brief, reference)
      : await drawWeb(kind, outline, target.entry, brief, reference);
    target.write(image);
  } catch (error) {
    view.alert(toUserMessage(error, i18next.t('entryImageFailed')));
  } finally {
    view.setGenerating(key, false);
  }
}

// A picked file becomes the entry's image.
export async function uploadEntryImage(kind: EntryKind, index: number, file: File, view: ImageView): Promise<void> {
  const target = entryTarget(kind, index);
  if (!target) return;
  const errorText = i18next.t('posterUploadFailed', { name: file.name });
  try {
    const uploaded = await uploadImage(file, errorText);
    target.write({ image_url: uploaded.url, image_path: uploaded.path });
  } catch (error) {
    console.error('Upload failed:', error);
    view.alert(toUserMessage(error, errorText));
  }
}

// Links the page may show as an image: the web, inline images and the
// app's own files; anything else (a script URL, a local path) is refused.
export function linkableImageUrl(value: string): string | null {
  const text = value.trim();
  if (/^data:image\//i.test(text)) return text;
  if (/^asset:\/\/localhost\//i.test(text)) return text;
  return safeWebUrl(text);
}

// A link replaces the entry's image; the previous file is no longer
// referred to, so it can be cleaned up. False when the text was refused.
export function linkEntryImage(kind: EntryKind, index: number, value: string): boolean {
  if (value.trim() === '') return false;
  const url = linkableImageUrl(value);
  const target = url === null ? null : entryTarget(kind, index);
  if (!target) return false;
  return target.write({ image_url: url, image_path: undefined });
}

// Saves the image under the name; when it cannot be fetched, a web image
// opens in a new window (the system browser, inside the shell) instead.
export async function downloadImage(url: string, name: string): Promise<void> {
  try {
    saveBlob(await fetchImage(url), name);
  } catch (error) {
    console.error('Download failed', error);
    const web = safeWebUrl(url);
    if (web) window.open(web, '_blank', 'noopener');
  }
}

import i18next from 'i18next';
import { convertLocalPath } from '../../shared/bridge/file_sources';
import type { ModelOverrides, OutlineData, OutlineScene, WorldEntry } from '../../shared/workflow_snapshot';
import { generateMediaPrompt, generateXhsImagePrompt } from '../skills/media_prompts';
import { abortError } from '../workspace/run_guard';
import { generateImageAsset, generateVideoAsset } from './api';
import { discardDroppedMedia } from './dropped_media';
import { mergedTarget, type GenerationMode } from './results_outline';
import {
  lipSyncRequirement,
  mergedDuration,
  sceneDialogue,
  splitDuration,
  voiceRequirement,
} from './video_modes';

export interface ItemMedia {
  url: string;
  remoteUrl?: string;
  path?: string;
  // The gateway's own address of a generated image, which the gateway can
  // read back as a reference (the page's address of the stored file it cannot).
  sourceUrl?: string;
}

export interface ItemOptions {
  mode: GenerationMode;
  overrides: ModelOverrides;
  coverReferenceUrl?: string;
  signal?: AbortSignal;
}

export function isUsableUrl(value: unknown): value is string {
  return typeof value === 'string' && /^(https?|data):/i.test(value.trim());
}

export function firstUsableUrl(list: unknown): string | undefined {
  return Array.isArray(list) ? (list.find(isUsableUrl) as string | undefined)?.trim() : undefined;
}

function checkSignal(signal?: AbortSignal) {
  if (signal?.aborted) throw abortError();
}

// An answer that came after its request was stopped: its file goes.
function checkAnswerWanted(signal: AbortSignal | undefined, path: string | undefined) {
  if (!signal?.aborted) return;
  void discardDroppedMedia(path);
  throw abortError();
}

// Absent values are left out of the request altogether.
function present<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined && value !== '')) as T;
}

interface ImageRequest {
  prompt: string;
  aspectRatio: string;
  size: string;
  referenceImageUrl?: string;
}

export async function requestImageAsset(request: ImageRequest, overrides: ModelOverrides, signal?: AbortSignal): Promise<ItemMedia> {
  checkSignal(signal);
  const answer = await generateImageAsset(present(request), overrides);
  checkAnswerWanted(signal, answer?.path);
  if (!answer?.url) throw new Error(i18next.t('imageUrlMissing'));
  const url = (answer.path && convertLocalPath(answer.path)) || answer.url;
  return present({ url, path: answer.path, sourceUrl: answer.sourceUrl });
}

interface VideoRequest {
  prompt: string;
  aspectRatio: string;
  duration?: number;
  imageUrl?: string;
  audioUrl?: string;
  audioRole?: string;
}

export async function requestVideoAsset(request: VideoRequest, overrides: ModelOverrides, signal?: AbortSignal): Promise<ItemMedia> {
  checkSignal(signal);
  const answer = await generateVideoAsset(present(request), overrides);
  checkAnswerWanted(signal, answer?.path);
  if (!answer?.url) throw new Error(i18next.t('videoUrlMissing'));
  if (!answer.path) return { url: answer.url };
  return { url: convertLocalPath(answer.path) ?? answer.path, remoteUrl: answer.url, path: answer.path };
}

function markedNames(content: string, word: string): string[] {
  const marker = new RegExp(`\\*\\*\\[${word}\\]\\*\\*\\s*([^\\s*]+)`, 'g');
  return Array.from(content.matchAll(marker), (match) => match[1]);
}

function imageOfNamed(names: string[], entries: WorldEntry[] | undefined): string | undefined {
  for (const name of names) {
    const entry = (entries ?? []).find((candidate) => candidate.name === name && isUsableUrl(candidate.image_url));
    if (entry) return (entry.image_url as string).trim();
  }
  return undefined;
}

// The picture a short-drama scene starts from: its own, else that of the
// character or environment it names, else the first source image.
export function pickSceneImage(outline: OutlineData, scene: OutlineScene): string | undefined {
  if (isUsableUrl(scene.image_url)) return scene.image_url.trim();
  const content = typeof scene.content === 'string' ? scene.content : '';
  return (
    imageOfNamed(markedNames(content, '角色'), outline.characters) ??
    imageOfNamed(markedNames(content, '场景'), outline.environments) ??
    firstUsableUrl(outline.sourceImages)
  );
}

function sceneOf(outline: OutlineData, id: number): OutlineScene | undefined {
  return outline.scenes?.find((scene) => scene.index === id);
}

async function contentVideoMedia(id: number, outline: OutlineData, options: ItemOptions): Promise<ItemMedia> {
  const merged = options.mode === 'merged' && id === 0;
  const target = merged ? mergedTarget(outline) : sceneOf(outline, id);
  if (!target) throw new Error(i18next.t('videoSceneMissing'));
  const audio = firstUsableUrl(outline.sourceAudios);
  const image = isUsableUrl(target.image_url) ? target.image_url.trim() : firstUsableUrl(outline.sourceImages);
  const content = merged ? { generation_mode: 'merged', scenes: outline.scenes ?? [] } : target;
  const skillPrompt = await generateMediaPrompt('video_scene', outline, content, options.overrides, options.signal);
  const role = outline.sourceAudioRole;
  const prompt = [skillPrompt, audio ? voiceRequirement(role) : '', lipSyncRequirement(sceneDialogue(target), role)]
    .filter((part) => part !== '')
    .join('\n\n');
  return requestVideoAsset(
    {
      prompt,
      aspectRatio: outline.aspect_ratio || '9:16',
      duration: merged ? mergedDuration(outline) : splitDuration(target),
      imageUrl: image,
      audioUrl: audio,
      audioRole: role,
    },
    options.overrides,
    options.signal,
  );
}

async function shortDramaMedia(id: number, outline: OutlineData, options: ItemOptions): Promise<ItemMedia> {
  const scene = sceneOf(outline, id);
  if (!scene) throw new Error(i18next.t('dramaSceneMissing'));
  const prompt = await generateMediaPrompt('video_scene', outline, scene, options.overrides, options.signal);
  return requestVideoAsset(
    {
      prompt,
      aspectRatio: outline.aspect_ratio || '16:9',
      duration: splitDuration(scene),
      imageUrl: pickSceneImage(outline, scene),
      audioUrl: isUsableUrl(scene.audio_url) ? scene.audio_url.trim() : firstUsableUrl(outline.sourceAudios),
      audioRole: scene.audio_role || outline.sourceAudioRole,
    },
    options.overrides,
    options.signal,
  );
}

async function imagePageMedia(id: number, outline: OutlineData, options: ItemOptions): Promise<ItemMedia> {
  const page = outline.pages?.find((candidate) => candidate.index === id);
  if (!page) throw new Error(i18next.t('imagePageMissing'));
  const prompt = await generateXhsImagePrompt(outline, page, options.overrides, options.signal);
  const reference = id === 0 ? firstUsableUrl(outline.sourceImages) : options.coverReferenceUrl;
  return requestImageAsset(
    { prompt, aspectRatio: '3:4', size: '768x1024', referenceImageUrl: reference },
    options.overrides,
    options.signal,
  );
}

async function articleImageMedia(id: number, outline: OutlineData, options: ItemOptions): Promise<ItemMedia> {
  const target =
    id === 0
      ? (outline.thumbnail_card ?? { index: 0, type: 'thumbnail', content: '文章封面图' })
      : outline.illustrations?.find((illustration) => illustration.index === id);
  if (!target) throw new Error(i18next.t('articleCardMissing'));
  const mode = id === 0 ? 'article_cover' : 'article_illustration';
  const prompt = await generateMediaPrompt(mode, outline, target, options.overrides, options.signal);
  return requestImageAsset({ prompt, aspectRatio: '16:9', size: '1792x1024' }, options.overrides, options.signal);
}

const PRODUCERS: Record<string, (id: number, outline: OutlineData, options: ItemOptions) => Promise<ItemMedia>> = {
  image: imagePageMedia,
  article: articleImageMedia,
  content_video: contentVideoMedia,
  short_drama: shortDramaMedia,
};

// The media of one item: its prompt from the prompt skill, then the file
// from the native generation command.
export async function generateItemMedia(id: number, outline: OutlineData, options: ItemOptions): Promise<ItemMedia> {
  checkSignal(options.signal);
  const produce = PRODUCERS[outline.type ?? ''];
  if (!produce) throw new Error(i18next.t('localGenerationUnsupported'));
  return produce(id, outline, options);
}

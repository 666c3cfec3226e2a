import type { OutlineData, OutlineScene, WorldEntry } from '../../shared/workflow_snapshot';
import { isBlank } from '../../shared/text';
import { sceneOutlineText } from '../workspace/outline_normalize';

export type EntryKind = 'character' | 'environment' | 'storyboard';

export const ENTRY_LISTS = { character: 'characters', environment: 'environments', storyboard: 'scenes' } as const;

export interface ImageShape {
  aspectRatio: string;
  size: string;
}

// What an entry image is requested as, by kind and outline.
export function entryImageShape(kind: EntryKind, outline: OutlineData): ImageShape {
  if (kind !== 'storyboard') return { aspectRatio: '1:1', size: '1024x1024' };
  if (outline.type !== 'content_video') return { aspectRatio: '1:1', size: '1792x1024' };
  const ratio = outline.aspect_ratio;
  return { aspectRatio: ratio || '9:16', size: ratio === '9:16' ? '1024x1792' : '1792x1024' };
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function firstFilled(...values: unknown[]): string {
  for (const value of values) if (!isBlank(value)) return text(value);
  return '';
}

// The description an entry image is drawn from.
export function entryBrief(kind: EntryKind, outline: OutlineData, entry: WorldEntry | OutlineScene): string {
  if (kind !== 'storyboard') return text(entry.description);
  if (outline.type !== 'content_video') return text(entry.content);
  const scene = entry as OutlineScene;
  return firstFilled(scene.image_prompt, scene.description, sceneOutlineText(scene), scene.content);
}

function storyContext(outline: OutlineData): string {
  return firstFilled(outline.articleContent, outline.style_card, outline.style);
}

function entryLines(entries: WorldEntry[] | undefined): string {
  return (entries ?? []).map((entry) => `- ${text(entry.name)}: ${text(entry.description)}`).join('\n');
}

export function referenceImagePrompt(kind: EntryKind, outline: OutlineData, entry: WorldEntry | OutlineScene, description: string): string {
  let paragraphs: string[];
  if (kind === 'character') {
    paragraphs = [
      'Character design reference sheet, multiple views, front view, side profile, full body, expression chart, dynamic poses, accessory detail shots, concept art style.',
      `Character name: ${firstFilled(entry.name) || '角色'}`,
      `Character description: ${description}`,
      `Story/style context: ${storyContext(outline)}`,
      'Clean neutral background, readable character details, no watermark.',
    ];
  } else if (kind === 'environment') {
    paragraphs = [
      'Environment concept art sheet, architectural layout, split screen presentation, multiple viewing angles, panoramic wide shot, corner close-up, prop detail shots.',
      `Environment name: ${firstFilled(entry.name) || '场景'}`,
      `Environment description: ${description}`,
      `Story/style context: ${storyContext(outline)}`,
      'Empty scene, clear spatial structure, no watermark.',
    ];
  } else {
    const characters = outline.characters ?? [];
    const environments = outline.environments ?? [];
    paragraphs = [
      outline.type === 'content_video'
        ? 'Create a vertical short-video storyboard first-frame image, 9:16, cinematic talking-head/social video frame.'
        : 'Create a cinematic storyboard first-frame image for this short drama scene.',
      `Global style: ${firstFilled(outline.style_card, outline.style)}`,
      `Strategy: ${text(outline.strategy)}`,
      characters.length > 0 ? `Known characters:\n${entryLines(characters)}` : '',
      environments.length > 0 ? `Known environments:\n${entryLines(environments)}` : '',
      `Scene brief:\n${description}`,
      'Polished production still, clear subject, coherent lighting, no watermark.',
    ];
  }
  return paragraphs.filter((paragraph) => paragraph !== '').join('\n\n');
}

import { normalizeModelOverrides } from '../../generation/model_overrides';
import type { ModelOverrides, OutlineData, OutlineItem, OutlineScene } from '../../shared/workflow_snapshot';
import { illustrationMarker } from '../workspace/outline_normalize';
import { reapplyStyleCardPresets } from '../style/style_apply';

// Keys that change while an outline is produced or previewed, not what the
// results are made from.
export const SIGNATURE_IGNORED_KEYS = new Set([
  'audio_url',
  'cover_preview_confirmed',
  'cover_preview_signature',
  'cover_preview_updated_at',
  'outline_completed_pages',
  'outline_error',
  'outline_status',
  'outline_task_id',
  'outline_total_pages',
]);

export type GenerationMode = 'merged' | 'split';

export interface GenerationTarget extends OutlineItem {
  index: number;
}

function compareCodeUnits(left: string, right: string): number {
  return left < right ? -1 : left > right ? 1 : 0;
}

// Canonical JSON of an outline: keys in code-unit order at every depth,
// undefined members and the ignored keys left out.
export function canonicalOutlineText(value: unknown): string {
  if (Array.isArray(value)) {
    return `[${Array.from(value, (element) => (element === undefined ? 'null' : canonicalOutlineText(element))).join(',')}]`;
  }
  if (value !== null && typeof value === 'object') {
    const record = value as Record<string, unknown>;
    const members = Object.keys(record)
      .filter((key) => record[key] !== undefined && !SIGNATURE_IGNORED_KEYS.has(key))
      .sort(compareCodeUnits)
      .map((key) => `${JSON.stringify(key)}:${canonicalOutlineText(record[key])}`);
    return `{${members.join(',')}}`;
  }
  return JSON.stringify(value) ?? 'null';
}

export function buildOutlineSignature(outline: OutlineData, mode: GenerationMode): string {
  return `${canonicalOutlineText(outline)}::generation_mode=${mode}`;
}

export function isSignatureCurrent(saved: unknown, outline: OutlineData, mode: GenerationMode): boolean {
  const canonical = canonicalOutlineText(outline);
  return saved === `${canonical}::generation_mode=${mode}` || saved === canonical;
}

function reindexed<T extends OutlineItem>(list: T[] | undefined): T[] | undefined {
  return list?.map((item, position) => ({ ...item, index: position }));
}

function numberIn(value: unknown): number | undefined {
  const number = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof number === 'number' && Number.isInteger(number) && number > 0 ? number : undefined;
}

function markerNumber(marker: unknown): number | undefined {
  const match = /\{\{\s*TS_IMG_(\d+)\s*\}\}/i.exec(typeof marker === 'string' ? marker : '');
  return match ? Number(match[1]) : undefined;
}

// The outline the results are made from: presets re-applied, lists indexed by
// position, every illustration numbered and marked.
export function normalizeResultsOutline(outline: OutlineData): OutlineData {
  const applied = reapplyStyleCardPresets(outline);
  return {
    ...applied,
    pages: reindexed(applied.pages),
    scenes: reindexed(applied.scenes),
    chapters: reindexed(applied.chapters),
    contentVideoBlocks: reindexed(applied.contentVideoBlocks),
    illustrations: applied.illustrations?.map((illustration, position) => {
      const index = numberIn(illustration.index) ?? markerNumber(illustration.marker) ?? position + 1;
      return { ...illustration, index, marker: illustrationMarker(illustration.marker, index) };
    }),
  };
}

export function effectiveOverrides(outline: OutlineData, storeOverrides: ModelOverrides): ModelOverrides {
  const own = normalizeModelOverrides(outline.model_overrides);
  return Object.keys(own).length > 0 ? own : normalizeModelOverrides(storeOverrides);
}

function sceneText(scene: OutlineScene): string {
  for (const key of ['content', 'dialogue', 'description'] as const) {
    const value = scene[key];
    if (typeof value === 'string' && value.trim() !== '') return value;
  }
  return '';
}

export function mergedTarget(outline: OutlineData): GenerationTarget {
  const content = (outline.scenes ?? []).map(sceneText).filter((text) => text !== '').join('\n\n');
  return { index: 0, type: 'merged', content };
}

function indexed(list: OutlineItem[] | undefined): GenerationTarget[] {
  return (list ?? []).map((item, position) => ({ ...item, index: typeof item.index === 'number' ? item.index : position }));
}

// One target per thing to produce; the item ids are their indexes.
export function generationTargets(outline: OutlineData, type: string, mode: GenerationMode): GenerationTarget[] {
  if (type === 'image') return indexed(outline.pages);
  if (type === 'short_drama') return indexed(outline.scenes);
  if (type === 'content_video') return mode === 'merged' ? [mergedTarget(outline)] : indexed(outline.scenes);
  if (type === 'article') {
    const thumbnail = outline.thumbnail_card ? { ...outline.thumbnail_card, index: 0 } : { index: 0, type: 'thumbnail' };
    return [thumbnail, ...indexed(outline.illustrations)];
  }
  return [];
}

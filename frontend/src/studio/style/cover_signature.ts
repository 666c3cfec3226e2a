import type { OutlineData, OutlinePage } from '../../shared/workflow_snapshot';

function compareKeys(left: string, right: string): number {
  return left < right ? -1 : left > right ? 1 : 0;
}

// Canonical JSON: object keys sorted, no white space. Keys are sorted by
// code unit, not by locale, so a signature stored on one machine still
// matches on another.
export function stableStringify(value: unknown): string {
  if (value === undefined) return 'null';
  if (Array.isArray(value)) return `[${value.map(stableStringify).join(',')}]`;
  if (value !== null && typeof value === 'object') {
    const entries = Object.keys(value)
      .sort(compareKeys)
      .map((key) => `${JSON.stringify(key)}:${stableStringify((value as Record<string, unknown>)[key])}`);
    return `{${entries.join(',')}}`;
  }
  return JSON.stringify(value) ?? 'null';
}

function text(value: unknown): unknown {
  return value === undefined || value === null ? '' : value;
}

// The settings a cover preview depends on: a change of any of them makes
// the preview stale.
export function coverPreviewSignature(outline: OutlineData): string {
  const cover: OutlinePage = outline.pages?.[0] ?? {};
  return stableStringify({
    style: text(outline.style),
    strategy: text(outline.strategy),
    default_layout: text(outline.default_layout),
    visual_dna: outline.visual_dna ?? {},
    style_card: text(outline.style_card),
    cover: {
      type: text(cover.type),
      layout: text(cover.layout),
      title: text(cover.title),
      subtitle: text(cover.subtitle),
      text_content: cover.text_content ?? [],
      visual_concept: text(cover.visual_concept),
      swipe_hook: text(cover.swipe_hook),
      content: text(cover.content),
    },
  });
}

function hasConfirmedPreview(outline: OutlineData): boolean {
  const image = outline.pages?.[0]?.image_url;
  return typeof image === 'string' && image !== '' && outline.cover_preview_confirmed === true;
}

export function isCoverPreviewCurrent(outline: OutlineData): boolean {
  return hasConfirmedPreview(outline) && outline.cover_preview_signature === coverPreviewSignature(outline);
}

export function isCoverPreviewStale(outline: OutlineData): boolean {
  return hasConfirmedPreview(outline) && outline.cover_preview_signature !== coverPreviewSignature(outline);
}

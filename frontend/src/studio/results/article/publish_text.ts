import type { MediaItem, OutlineData } from '../../../shared/workflow_snapshot';
import { normalizeCopyText } from '../copy_text';

// The article as it is published: finished illustrations stand as images at
// their markers, unfinished ones leave no trace.

export function illustrationMarker(number: number): string {
  return `{{TS_IMG_${number}}}`;
}

const ANY_MARKER = /\{\{TS_IMG_\d+\}\}/g;

function illustrationImage(url: string, number: number): string {
  return `<img src="${url.replaceAll('"', '&quot;')}" alt="正文插图 ${number}" />`;
}

function illustrationNumber(index: unknown, position: number): number {
  const number = typeof index === 'string' && index.trim() ? Number(index) : index;
  return typeof number === 'number' && Number.isFinite(number) ? number : position + 1;
}

export function articlePublishText(
  text: string,
  outline: OutlineData | null | undefined,
  items: readonly MediaItem[],
  contentType: string,
): string {
  // An image post's copy is normalised here, not while it is typed.
  if (contentType === 'image') return normalizeCopyText(text, 'image');
  if (contentType !== 'article') return text;
  let published = text;
  const unfinished: string[] = [];
  (outline?.illustrations ?? []).forEach((illustration, position) => {
    const number = illustrationNumber(illustration.index, position);
    const marker = illustration.marker || illustrationMarker(number);
    const item = items.find((candidate) => String(candidate.id) === String(number));
    if (item?.status === 'completed' && item.url && published.includes(marker)) {
      const image = illustrationImage(item.url, number);
      published = published.replaceAll(marker, () => image);
    } else {
      unfinished.push(marker);
    }
  });
  for (const marker of unfinished) published = published.replaceAll(marker, '');
  return published.replace(ANY_MARKER, '').replace(/\n{3,}/g, '\n\n');
}

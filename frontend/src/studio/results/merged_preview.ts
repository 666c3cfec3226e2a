import { isDesktop, mergeVideos } from './api';
import { allCompleted, type ResultItem } from './run_items';

// The clips a merged preview is made of, in item order.
export function previewInputs(items: ResultItem[]): string[] {
  return items.filter((item) => item.status === 'completed').map((item) => item.path || item.url || '').filter((input) => input !== '');
}

export function wantsMergedPreview(type: string, items: ResultItem[]): boolean {
  const isVideo = type === 'content_video' || type === 'short_drama';
  return isVideo && allCompleted(items) && items.filter((item) => item.status === 'completed' && item.url).length >= 2;
}

export interface MergedPreview {
  url: string;
  path: string;
}

// The merged file, or null when the merge gave none. The preview it
// replaces is deleted, so previews do not pile up in the cache.
export async function mergePreview(inputs: string[], replaces?: string): Promise<MergedPreview | null> {
  if (!(await isDesktop())) return null;
  const answer = await mergeVideos(inputs, replaces);
  if (!answer || typeof answer.url !== 'string' || answer.url === '') return null;
  return { url: answer.url, path: typeof answer.path === 'string' ? answer.path : '' };
}

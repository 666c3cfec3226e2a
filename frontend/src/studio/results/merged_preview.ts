import { desktopBridge } from '../../shared/bridge/desktop_bridge';
import { allCompleted, type ResultItem } from './run_items';

// The clips a merged preview is made of, in item order.
export function previewInputs(items: ResultItem[]): string[] {
  return items.filter((item) => item.status === 'completed').map((item) => item.path || item.url || '').filter((input) => input !== '');
}

export function wantsMergedPreview(type: string, items: ResultItem[]): boolean {
  const isVideo = type === 'content_video' || type === 'short_drama';
  return isVideo && allCompleted(items) && items.filter((item) => item.status === 'completed' && item.url).length >= 2;
}

// The merged file's address, or null when the merge gave none.
export async function mergePreview(inputs: string[]): Promise<string | null> {
  if (!(await desktopBridge.isDesktopRuntime())) return null;
  const answer = await desktopBridge.mergeVideos(inputs);
  return answer && typeof answer.url === 'string' && answer.url !== '' ? answer.url : null;
}

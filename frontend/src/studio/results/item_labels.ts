import type { OutlineData, OutlinePage } from '../../shared/workflow_snapshot';
import type { GenerationMode } from './results_outline';
import { isStopped, type ResultItem } from './run_items';

const PAGE_WORDS: Record<string, string> = { cover: '封面', ending: '结尾' };

// The name of an image-post page in alternative texts and file names.
export function pageLabel(page: OutlinePage | undefined, position: number): string {
  return `P${position + 1} ${PAGE_WORDS[page?.type ?? ''] ?? '内容'}`;
}

export function pageBadge(page: OutlinePage | undefined): string {
  return page?.type === 'cover' ? '封面' : '内容';
}

export function itemLabel(type: string, outline: OutlineData, id: number, position: number, mode: GenerationMode): string {
  if (type === 'image') return pageLabel(outline.pages?.[position], position);
  if (type === 'content_video') return mode === 'merged' ? '整条视频' : `视频分镜 ${position + 1}`;
  if (type === 'short_drama') return `短剧分镜 ${position + 1}`;
  if (type === 'article') return id === 0 ? '文章缩略图' : `正文插图 ${id}`;
  return '';
}

// The type word of the finished subtitle; only the video words are translated.
export const TYPE_LABELS: Record<string, { key?: string; text: string }> = {
  image: { text: '图文' },
  short_drama: { key: 'shortDramaLabel', text: '短剧' },
  content_video: { key: 'contentVideoLabel', text: '视频' },
  article: { text: '文章' },
};

export type Subtitle =
  | { kind: 'success'; count: number }
  | { kind: 'generating' }
  | { kind: 'article' }
  | { kind: 'stopped' }
  | { kind: 'failed' }
  | { kind: 'copyFailed' }
  | { kind: 'copyStopped' }
  | { kind: 'empty' };

// The copywriting beside the items: it is part of the work the header reports.
export interface CopyState {
  running: boolean;
  failed: boolean;
  // The user stopped it before its answer came.
  stopped: boolean;
}

// The header's status line says that the work goes on only while it does:
// once nothing generates, a copy that failed or was stopped says so first,
// then items that failed, then items stopped or left unfinished.
export function headerSubtitle(type: string, items: ResultItem[], copy: CopyState): Subtitle {
  if (copy.running || items.some((item) => item.status === 'generating')) return { kind: 'generating' };
  if (copy.failed) return { kind: 'copyFailed' };
  if (copy.stopped) return { kind: 'copyStopped' };
  if (items.length > 0 && items.every((item) => item.status === 'completed')) return { kind: 'success', count: items.length };
  if (type === 'article') return { kind: 'article' };
  if (items.length === 0) return { kind: 'empty' };
  if (items.some((item) => item.status === 'failed' && !isStopped(item))) return { kind: 'failed' };
  return { kind: 'stopped' };
}

interface Texts {
  title: string;
  content: string;
  // The copy's generation failed: what the editor holds is not its answer.
  copyFailed: boolean;
}

// Nothing goes out while the copy is empty or failed.
function copyReady(texts: Texts): boolean {
  return !texts.copyFailed && texts.content.trim() !== '';
}

export function canDownloadAll(type: string, items: ResultItem[], texts: Texts): boolean {
  if (!copyReady(texts)) return false;
  if (type !== 'article') return items.length > 0 && items.every((item) => item.status === 'completed');
  return !items.some((item) => item.status === 'generating');
}

export function canPublish(type: string, items: ResultItem[], texts: Texts): boolean {
  if (!copyReady(texts)) return false;
  if (type !== 'article') return items.length > 0 && items.every((item) => item.status === 'completed');
  return !items.some((item) => item.status === 'generating');
}

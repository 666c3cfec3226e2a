import { truncateUtf16Safe } from '../shared/text';
import type { MediaItem, WorkflowSnapshot } from '../shared/workflow_snapshot';

export const HISTORY_TYPES = ['image', 'poster', 'article', 'content_video', 'short_drama'] as const;
export type HistoryType = (typeof HISTORY_TYPES)[number];
export type HistoryStatus = 'idle' | 'running' | 'completed' | 'failed';

export const TITLE_LIMIT = 24;

export function isHistoryType(value: unknown): value is HistoryType {
  return typeof value === 'string' && (HISTORY_TYPES as readonly string[]).includes(value);
}

const SEARCH_WORDS: Record<HistoryType, string> = {
  image: '小红书 图文 图片',
  poster: '海报',
  article: '文章',
  content_video: '视频 口播',
  short_drama: '短剧',
};

const UNTITLED: Record<HistoryType, string> = {
  image: '未命名图文',
  poster: '未命名海报',
  article: '未命名文章',
  content_video: '未命名视频',
  short_drama: '未命名短剧',
};

export function historySearchWords(type: unknown): string {
  return isHistoryType(type) ? SEARCH_WORDS[type] : '';
}

export function untitledHistoryTitle(type: unknown): string {
  return isHistoryType(type) ? UNTITLED[type] : '未命名创作';
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function cleanHistoryTitle(value: string): string {
  return value
    .replace(/https?:\/\/\S*/g, '')
    .replace(/[#*`"'“”‘’[\]{}<>]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

function titleCandidates(snapshot: Partial<WorkflowSnapshot>): string[] {
  const outline = snapshot.outlineData ?? {};
  const firstPage = Array.isArray(outline.pages) ? outline.pages[0] : undefined;
  const firstLine = text(snapshot.inputContent)
    .split('\n')
    .find((line) => line.trim() !== '');
  return [
    text(outline.articleTitle),
    text(firstPage?.title),
    text(outline.thumbnail_card?.title),
    text(outline.strategy),
    text(outline.abstract_direction),
    firstLine ?? '',
  ];
}

export function deriveHistoryTitle(snapshot: Partial<WorkflowSnapshot>): string {
  const candidate = titleCandidates(snapshot).find((value) => value.trim() !== '') ?? '';
  const cleaned = cleanHistoryTitle(candidate.trim());
  if (cleaned.length > TITLE_LIMIT) return `${truncateUtf16Safe(cleaned, TITLE_LIMIT)}...`;
  return cleaned || untitledHistoryTitle(snapshot.contentType);
}

function mediaItems(snapshot: Partial<WorkflowSnapshot>): MediaItem[] {
  const items = snapshot.finalContent?.mediaItems;
  if (!Array.isArray(items)) return [];
  return items.filter((item): item is MediaItem => typeof item === 'object' && item !== null);
}

function hasArticleText(snapshot: Partial<WorkflowSnapshot>): boolean {
  const content = snapshot.finalContent;
  if (!content) return false;
  return [content.articleContent, content.articleTitle, content.articleDescription].some(
    (value) => text(value).trim() !== '',
  );
}

export function deriveHistoryStatus(snapshot: Partial<WorkflowSnapshot>): HistoryStatus {
  const items = mediaItems(snapshot);
  const anyFailed = items.some((item) => item.status === 'failed');
  if (items.some((item) => item.status === 'generating' || item.status === 'pending')) return 'running';
  const allDone = items.length > 0 && items.every((item) => item.status === 'completed' && text(item.url) !== '');
  if (allDone || (hasArticleText(snapshot) && !anyFailed)) return 'completed';
  if (anyFailed) return 'failed';
  const outlineStatus = snapshot.outlineData?.outline_status;
  if (outlineStatus === 'running') return 'running';
  if (outlineStatus === 'failed') return 'failed';
  return 'idle';
}

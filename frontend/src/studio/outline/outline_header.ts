import i18next from 'i18next';
import type { OutlineData } from '../../shared/workflow_snapshot';

function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export function outlineHeaderTitle(type: string, shortDramaSubStep: number): string {
  if (type === 'short_drama') return i18next.t(shortDramaSubStep === 2 ? 'outlineTitleShortDramaScenes' : 'outlineTitleShortDramaWorld');
  if (type === 'image') return i18next.t('outlineTitleImage');
  if (type === 'article') return i18next.t('outlineTitleArticle');
  if (type === 'content_video') return i18next.t('outlineTitleVideo');
  return i18next.t('outlineTitleOther');
}

// The line under the title: progress while the outline is made, the error
// when it failed, else what the step is for.
export function outlineHeaderSubtitle(type: string, shortDramaSubStep: number, outline: OutlineData): string {
  const status = outline.outline_status;
  const done = count(outline.outline_completed_pages);
  const total = count(outline.outline_total_pages);
  const error = outline.outline_error || i18next.t('outlineRetryHint');
  const running = status === 'running';
  const failed = status === 'failed';
  if (type === 'short_drama') {
    if (shortDramaSubStep === 2) return i18next.t('outlineShortDramaScenesDesc');
    if (running) return i18next.t('outlineShortDramaRunning', { done, total });
    if (failed) return i18next.t('outlineShortDramaFailed', { error });
    return i18next.t('outlineShortDramaDesc');
  }
  if (type === 'image') {
    if (running) return i18next.t('outlineImageRunning', { done, total: total || (outline.pages?.length ?? 0) });
    if (failed) return i18next.t('outlineImageFailed', { error });
    return i18next.t('outlineImageDesc');
  }
  if (type === 'article') {
    if (running) return i18next.t('outlineArticleRunning', { done, total });
    if (failed) return i18next.t('outlineArticleFailed', { error });
    return i18next.t('outlineArticleDesc');
  }
  if (type === 'content_video') {
    if (running) return total > 0 ? i18next.t('outlineVideoRunningProgress', { done, total }) : i18next.t('outlineVideoRunning');
    if (failed) return i18next.t('outlineVideoFailed', { error });
    return i18next.t('outlineVideoDesc');
  }
  return i18next.t('outlineOtherDesc');
}

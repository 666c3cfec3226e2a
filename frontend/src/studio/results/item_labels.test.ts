import { describe, expect, it } from 'vitest';
import { canDownloadAll, canPublish, headerSubtitle, itemLabel, pageBadge, pageLabel } from './item_labels';
import { formatElapsed, type ItemStatus, type ResultItem } from './run_items';

describe('labels and clocks', () => {
  it.each([
    [0, '0秒'],
    [59_999, '59秒'],
    [60_000, '1分00秒'],
    [185_500, '3分05秒'],
    [-5, '0秒'],
  ])('%d ms reads %s', (ms, text) => {
    expect(formatElapsed(ms)).toBe(text);
  });

  it('names an ending page "结尾" in files but badges it "内容"', () => {
    expect([pageLabel({ type: 'ending' }, 4), pageBadge({ type: 'ending' })]).toEqual(['P5 结尾', '内容']);
    expect(itemLabel('content_video', {}, 0, 0, 'merged')).toBe('整条视频');
    expect(itemLabel('short_drama', {}, 1, 1, 'split')).toBe('短剧分镜 2');
  });
});

describe('header', () => {
  // 'stopped' is a failed item with the stop text.
  type Shown = ItemStatus | 'stopped';
  const shown = (status: Shown, id: number): ResultItem => {
    if (status === 'stopped') return { id, status: 'failed', error: '已停止生成，可点击刷新重新生成' };
    return { id, status, url: status === 'completed' ? 'u' : undefined };
  };
  const items = (...statuses: Shown[]): ResultItem[] => statuses.map(shown);
  const copyState = (state: 'idle' | 'running' | 'failed' | 'stopped') => ({
    running: state === 'running',
    failed: state === 'failed',
    stopped: state === 'stopped',
  });
  const cases: Array<[string, string, Shown[], string, string, boolean, boolean]> = [
    ['video done', 'content_video', ['completed', 'completed'], 'x', 'success', true, true],
    ['video running', 'content_video', ['completed', 'generating'], 'x', 'generating', false, false],
    ['image failed item', 'image', ['completed', 'failed'], 'x', 'failed', false, false],
    ['image stopped', 'image', ['completed', 'stopped'], 'x', 'stopped', false, false],
    ['image with a page nothing generates', 'image', ['completed', 'pending'], 'x', 'stopped', false, false],
    ['article with text and a failed picture', 'article', ['completed', 'failed'], '正文', 'article', true, true],
    ['article generating', 'article', ['generating'], '正文', 'generating', false, false],
    ['article with only a picture', 'article', ['completed', 'pending'], ' ', 'article', false, false],
    ['no items', 'image', [], 'x', 'empty', false, false],
  ];
  it.each(cases)('%s', (_name, type, statuses, content, subtitle, download, publish) => {
    const list = items(...statuses);
    expect(headerSubtitle(type, list, copyState('idle')).kind).toBe(subtitle);
    expect(canDownloadAll(type, list, { title: '', content, copyFailed: false })).toBe(download);
    expect(canPublish(type, list, { title: '', content, copyFailed: false })).toBe(publish);
  });

  // Fault: a failed copy put its error text into the body, which then went
  // out as the article.
  it.each(['image', 'article'])('a failed copy of a finished %s is neither published nor downloaded', (type) => {
    const list = items('completed');
    const texts = { title: '题', content: '上一次的正文', copyFailed: true };
    expect([canDownloadAll(type, list, texts), canPublish(type, list, texts)]).toEqual([false, false]);
  });

  // Fault: the status line said "AI 正在为您生成内容，请稍候..." while nothing
  // generated: after the copy had failed or been stopped, and above failed or
  // stopped pages.
  const copyCases: Array<[string, string, Shown[], Parameters<typeof copyState>[0], string]> = [
    ['article writing its copy', 'article', ['completed', 'completed'], 'running', 'generating'],
    ['article whose copy failed', 'article', ['completed', 'completed'], 'failed', 'copyFailed'],
    ['article whose copy failed, a picture still drawing', 'article', ['generating'], 'failed', 'generating'],
    ['image post whose copy failed', 'image', ['completed'], 'failed', 'copyFailed'],
    ['article whose copy was stopped', 'article', ['completed', 'completed'], 'stopped', 'copyStopped'],
    ['image post whose copy and pages were stopped', 'image', ['completed', 'stopped'], 'stopped', 'copyStopped'],
    ['article done, a picture failed', 'article', ['completed', 'failed'], 'idle', 'article'],
    ['image post with a failed page', 'image', ['completed', 'failed'], 'idle', 'failed'],
    ['image post stopped', 'image', ['completed', 'stopped'], 'idle', 'stopped'],
  ];
  it.each(copyCases)('%s', (_name, type, statuses, copy, subtitle) => {
    expect(headerSubtitle(type, items(...statuses), copyState(copy)).kind).toBe(subtitle);
  });
});

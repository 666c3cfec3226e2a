import { describe, expect, it } from 'vitest';
import { snapshotWith } from '../test_support/snapshots';
import { deriveHistoryStatus, deriveHistoryTitle } from './history_text';

describe('deriveHistoryTitle', () => {
  it.each([
    { label: 'outline article title first', fields: { outlineData: { articleTitle: '文章标题', strategy: 's' } }, want: '文章标题' },
    { label: 'first page title', fields: { outlineData: { pages: [{ title: '封面' }] } }, want: '封面' },
    { label: 'first non-blank input line', fields: { inputContent: '\n  \n第一行\n第二行' }, want: '第一行' },
    { label: 'link-only input gives the untitled title', fields: { inputContent: 'https://x.example/a?b=1', contentType: 'poster' }, want: '未命名海报' },
    { label: 'only the first candidate is cleaned', fields: { outlineData: { articleTitle: '**' }, inputContent: 'later' }, want: '未命名图文' },
    { label: 'marks and white space are cleaned', fields: { inputContent: '# “标题”  [草稿]\t<一>' }, want: '标题 草稿 一' },
    { label: '30 characters give 24 and dots', fields: { inputContent: 'a'.repeat(30) }, want: `${'a'.repeat(24)}...` },
    { label: 'an emoji at the cut is not split', fields: { inputContent: `${'a'.repeat(23)}😀bbb` }, want: `${'a'.repeat(23)}...` },
    { label: 'no text at all, unknown type', fields: { contentType: 'trends' }, want: '未命名创作' },
  ])('$label', ({ fields, want }) => {
    expect(deriveHistoryTitle(snapshotWith(fields))).toBe(want);
  });
});

describe('deriveHistoryStatus', () => {
  const items = (...list: Array<{ status: string; url?: string }>) => ({ finalContent: { mediaItems: list } });
  it.each([
    { label: 'generating beats failed', fields: items({ status: 'generating' }, { status: 'failed' }), want: 'running' },
    { label: 'all completed with urls', fields: items({ status: 'completed', url: 'u' }), want: 'completed' },
    { label: 'completed but one without url', fields: items({ status: 'completed', url: 'u' }, { status: 'completed' }), want: 'idle' },
    { label: 'a failed item', fields: items({ status: 'completed', url: 'u' }, { status: 'failed' }), want: 'failed' },
    { label: 'article text without items', fields: { finalContent: { articleContent: '正文' } }, want: 'completed' },
    { label: 'article text with a failed item', fields: { finalContent: { articleContent: '正文', mediaItems: [{ status: 'failed' }] } }, want: 'failed' },
    { label: 'media items not a list', fields: { finalContent: { mediaItems: 'x' } }, want: 'idle' },
    { label: 'outline running', fields: { outlineData: { outline_status: 'running' } }, want: 'running' },
    { label: 'outline failed', fields: { outlineData: { outline_status: 'failed' } }, want: 'failed' },
    { label: 'nothing', fields: {}, want: 'idle' },
  ])('$label', ({ fields, want }) => {
    expect(deriveHistoryStatus(snapshotWith(fields as never))).toBe(want);
  });
});

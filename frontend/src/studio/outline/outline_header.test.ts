import { afterAll, describe, expect, it } from 'vitest';
import { useChinese, useEnglish } from '../../test_support/translation';
import { outlineHeaderSubtitle, outlineHeaderTitle } from './outline_header';

describe('step 2 header', () => {
  it.each([
    { type: 'image', outline: { outline_status: 'running', outline_completed_pages: 2, outline_total_pages: 6 }, want: 'AI 正在生成图文大纲，已完成 2 / 6 张' },
    { type: 'image', outline: { outline_status: 'running', pages: [{}, {}, {}] }, want: 'AI 正在生成图文大纲，已完成 0 / 3 张' },
    { type: 'image', outline: { outline_status: 'failed', outline_error: '超时' }, want: '图文大纲生成失败：超时' },
    { type: 'article', outline: { outline_status: 'failed' }, want: '文章大纲生成失败：请返回上一步重试' },
    { type: 'content_video', outline: { outline_status: 'running' }, want: 'AI 正在理解你的主题，拆解视频结构、台词节奏和分镜画面' },
    {
      type: 'content_video',
      outline: { outline_status: 'running', outline_total_pages: 4, outline_completed_pages: 1 },
      want: 'AI 正在理解你的主题，拆解视频结构、台词节奏和分镜画面，已完成 1 / 4 项',
    },
    { type: 'article', outline: { outline_status: 'completed' }, want: '调整配图风格、缩略图提示词和章节顺序，打造完美文章' },
    { type: 'poster', outline: {}, want: '调整页面顺序，修改文案，打造完美内容' },
  ])('$type with $outline', ({ type, outline, want }) => {
    expect(outlineHeaderSubtitle(type, 1, outline)).toBe(want);
  });

  it('short dramas name their sub-step', () => {
    expect([outlineHeaderTitle('short_drama', 1), outlineHeaderTitle('short_drama', 2), outlineHeaderTitle('image', 1)]).toEqual([
      '编辑短剧世界观',
      '编辑短剧分镜',
      '编辑图文',
    ]);
    expect(outlineHeaderSubtitle('short_drama', 2, { outline_status: 'running' })).toBe('调整分镜顺序，修改画面描述，打造完美短剧');
  });

  afterAll(useChinese);

  it('stays Chinese when the UI is English', async () => {
    await useEnglish();
    expect(outlineHeaderSubtitle('article', 1, { outline_status: 'failed' })).toBe('文章大纲生成失败：请返回上一步重试');
    expect(outlineHeaderTitle('content_video', 1)).toBe('编辑视频分镜');
  });
});

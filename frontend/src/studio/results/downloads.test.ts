import { describe, expect, it } from 'vitest';
import { downloadPlan, fileExtension, safeFileName } from './downloads';
import type { ResultItem } from './run_items';

describe('download names', () => {
  it.each([
    ['P1 封面', 'P1_封面'],
    ['a/b: c  d', 'a_b_c_d'],
    ['x\\/:*?"<>|\ny', 'x_y'],
    ['   ', 'file'],
  ])('%j is saved as %j', (text, name) => {
    expect(safeFileName(text)).toBe(name);
  });

  it.each([
    ['/cache/cover.PNG', 'image', 'png'],
    ['https://cdn.test/a/PHOTO.JPEG?x=1', 'image', 'jpg'],
    ['https://cdn.test/video', 'content_video', 'mp4'],
    ['https://cdn.test', 'image', 'jpg'],
    ['asset://localhost/%2Fcache%2Fx', 'short_drama', 'mp4'],
  ])('%s of a %s has the extension %s', (address, type, extension) => {
    expect(fileExtension(address, type)).toBe(extension);
  });
});

describe('download everything', () => {
  const items: ResultItem[] = [
    { id: 0, status: 'completed', url: 'asset://x', path: '/cache/thumb.png' },
    { id: 3, status: 'failed' },
    { id: 4, status: 'completed', url: 'https://cdn.test/4.webp' },
  ];

  it('names an article by its type and position among the finished items, with the copy as Markdown', () => {
    const plan = downloadPlan('article', items, () => 'unused', { title: '标题: 一/二', text: '正文', description: '简介' });
    expect(plan.assets).toEqual([
      { url: '/cache/thumb.png', filename: 'article_1.png' },
      { url: 'https://cdn.test/4.webp', filename: 'article_2.webp' },
    ]);
    expect(plan.textFiles).toEqual([{ filename: '标题_一_二.md', content: '标题：标题: 一/二\n简介：简介\n\n正文' }]);
  });

  it('names image pages by their labels, and untitled copy by the default', () => {
    const plan = downloadPlan('image', items, (item) => `P${item.id + 1} 内容`, { title: '', text: '正文', description: '' });
    expect(plan.assets.map((asset) => asset.filename)).toEqual(['P1_内容.png', 'P5_内容.webp']);
    expect(plan.textFiles).toEqual([{ filename: '小红书文案.md', content: '标题：无标题\n\n正文' }]);
  });

  it('has nothing without finished items or text', () => {
    expect(downloadPlan('image', [{ id: 0, status: 'failed' }], () => '', { title: 'T', text: ' ', description: '' })).toEqual({ assets: [], textFiles: [] });
  });
});

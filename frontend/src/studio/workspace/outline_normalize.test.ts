import { describe, expect, it } from 'vitest';
import { illustrationMarker, normalizeSkillOutline, pageOutlineText, sceneOutlineText } from './outline_normalize';

describe('normalizeSkillOutline', () => {
  it('gives image pages indexes, a cover first, layouts and briefs', () => {
    const outline = normalizeSkillOutline(
      {
        style: 'warm',
        pages: [
          { title: '封面', content: '  已有简介  ' },
          { layout: '清单', title: '标题', subtitle: '副标题', text_content: ['一', '二'] },
          { index: '7', type: 'ending' },
        ],
      },
      'image',
    );
    expect(outline).toMatchObject({ type: 'image', outline_status: 'completed', default_layout: 'balanced', outline_total_pages: 3, outline_completed_pages: 3 });
    expect(outline.pages!.map((page) => [page.index, page.type, page.layout, page.outline_status])).toEqual([
      [0, 'cover', 'balanced', 'completed'],
      [1, 'content', 'list', 'completed'],
      [7, 'ending', 'balanced', 'completed'],
    ]);
    expect(outline.pages![0].content).toBe('已有简介');
    expect(outline.pages![1].content).toBe('版式：清单列表\n\n标题：标题\n\n副标题：副标题\n\n画面文字：\n- 一\n- 二');
  });

  it("takes the outline's default layout for pages without one", () => {
    const outline = normalizeSkillOutline({ default_layout: '流程', pages: [{}] }, 'image');
    expect([outline.default_layout, outline.pages![0].layout]).toEqual(['flow', 'flow']);
  });

  it.each([
    { duration: '8', want: 8 },
    { duration: 0, want: 5 },
    { duration: '', want: 5 },
    { duration: undefined, want: 5 },
    { duration: 'long', want: 5 },
  ])('a scene with duration $duration lasts $want seconds', ({ duration, want }) => {
    const outline = normalizeSkillOutline({ scenes: [{ duration, dialogue: '你好', description: '挥手' }] }, 'content_video');
    expect(outline.scenes![0]).toMatchObject({ index: 0, type: 'content', duration: want, content: '台词字幕：你好\n画面动画：挥手' });
  });

  it('numbers article illustrations and counts chapters, illustrations and the thumbnail', () => {
    const outline = normalizeSkillOutline(
      {
        chapters: [{ title: '起', points: ['a', 'b'], purpose: '引入' }, {}, {}, {}],
        illustrations: [{ marker: '{{ ts_img_007 }}' }, { index: 0 }, {}],
      },
      'article',
    );
    expect(outline.chapters![0].content).toBe('标题：起\n\n要点：\n- a\n- b\n\n作用：引入');
    expect(outline.illustrations!.map((item) => [item.index, item.marker])).toEqual([
      [1, '{{TS_IMG_7}}'],
      [2, '{{TS_IMG_2}}'],
      [3, '{{TS_IMG_3}}'],
    ]);
    expect([outline.outline_total_pages, outline.outline_completed_pages]).toEqual([8, 8]);
  });

  it('an article without illustrations gets an empty list', () => {
    expect(normalizeSkillOutline({ chapters: [{}] }, 'article').illustrations).toEqual([]);
  });

  it.each([
    { type: 'article', outline: { pages: [{}] }, name: 'chapters' },
    { type: 'image', outline: { pages: [] }, name: 'pages' },
    { type: 'content_video', outline: null, name: 'scenes' },
  ])('a $type answer without $name fails naming it', ({ type, outline, name }) => {
    expect(() => normalizeSkillOutline(outline, type)).toThrow(`Flowyard 返回的大纲缺少 ${name}，请检查该 skill 的输出格式`);
  });

  it('other types only get their type and status', () => {
    expect(normalizeSkillOutline({ scenes: [] }, 'short_drama')).toEqual({ scenes: [], type: 'short_drama', outline_status: 'completed' });
  });
});

describe('outline texts', () => {
  it.each([
    { marker: '{{TS_IMG_3}}', want: '{{TS_IMG_3}}' },
    { marker: ' {{ TS_img_0012 }} ', want: '{{TS_IMG_12}}' },
    { marker: 'see {{TS_IMG_4}} here', want: '{{TS_IMG_4}}' },
    { marker: '{TS_IMG_4}', want: '{{TS_IMG_9}}' },
    { marker: undefined, want: '{{TS_IMG_9}}' },
  ])('illustrationMarker($marker)', ({ marker, want }) => {
    expect(illustrationMarker(marker, 9)).toBe(want);
  });

  it('a page brief names the layout by its label only when the page has one', () => {
    expect(pageOutlineText({ title: 't' })).toBe('标题：t');
    expect(pageOutlineText({ layout: 'PK', visual_concept: 'v', swipe_hook: 'h' })).toBe('版式：左右对比\n\n画面：v\n\n钩子：h');
  });

  it('a scene brief leaves out empty lines', () => {
    expect(sceneOutlineText({ description: '镜头推近' })).toBe('画面动画：镜头推近');
  });
});

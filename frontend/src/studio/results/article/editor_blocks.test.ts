// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { CARD_TEMPLATES } from './components';
import {
  articleBlocks,
  blockLabel,
  defaultIllustrationPrompt,
  deleteRange,
  insertHtml,
  insertIllustrationMarker,
  nextIllustrationNumber,
  replaceRange,
  textStyleOf,
  withTextStyle,
  type EditorBlock,
} from './editor_blocks';

const QUOTE = CARD_TEMPLATES.find((template) => template.id === 'quote')!.html;

function summary(blocks: EditorBlock[]) {
  return blocks.map((block) =>
    block.type === 'text' ? [block.key, block.content] : block.type === 'component' ? [block.key, block.component.kind] : [block.key, block.number],
  );
}

describe('articleBlocks', () => {
  it.each([
    { label: 'an empty text', text: '', want: [['text-0-0', '']] },
    { label: 'a blank text', text: '\n \n', want: [['text-0-empty', '']] },
    {
      label: 'headings stand alone, other lines run on with lines of their kind',
      text: '# 标题\n## 小标题\n正文一\n正文二\n- a\n- b\n> 引\n> 用\n\n正文三',
      want: [['text-0-0', '# 标题'], ['text-0-1', '## 小标题'], ['text-0-2', '正文一\n正文二'], ['text-0-3', '- a\n- b'], ['text-0-4', '> 引\n> 用'], ['text-0-5', '正文三']],
    },
    {
      label: 'components and markers between text, a note section staying text',
      text: `前言\n\n${QUOTE}\n\n{{TS_IMG_2}}\n\n<section class="ts-note">x</section>`,
      want: [['text-0-0', '前言'], ['component-0-0-quote', 'quote'], ['image-1-2', 2], ['text-2-0', '<section class="ts-note">x</section>']],
    },
  ])('$label', ({ text, want }) => {
    expect(summary(articleBlocks(text))).toEqual(want);
  });

  it('gives an illustration the positions around it', () => {
    const image = articleBlocks('ab{{TS_IMG_1}}cd').find((block) => block.type === 'image');
    expect(image).toMatchObject({ before: { part: 0, offset: 2 }, after: { part: 2, offset: 0 } });
  });

  it('keeps every key while a block is typed in, and writing each block back changes nothing', () => {
    const text = `# 标题\n\n正文\n\n${QUOTE}\n\n{{TS_IMG_1}}\n\n尾`;
    const before = articleBlocks(text);
    const typed = before[1] as Extract<EditorBlock, { type: 'text' }>;
    const after = articleBlocks(replaceRange(text, typed.part, typed.start, typed.end, '正文多打了几个字'));
    expect(after.map((block) => block.key)).toEqual(before.map((block) => block.key));
    for (const block of before) {
      if (block.type === 'text') expect(replaceRange(text, block.part, block.start, block.end, block.content)).toBe(text);
    }
  });
});

describe('a held block', () => {
  const held = (text: string, start: number, end: number) => ({ part: 0, start, end, content: text.slice(start, end) });

  it.each([
    { label: 'a line feed typed at its end', text: '第一行\n', start: 0, end: 4, want: [['text-0-0', '第一行\n']] },
    { label: 'spaces typed at its end', text: '# 题\n\nAI \n\n尾', start: 5, end: 8, want: [['text-0-0', '# 题'], ['text-0-1', 'AI '], ['text-0-2', '尾']] },
    { label: 'a new paragraph in it', text: '甲\n\n第一行\n\n第二段\n\n乙', start: 3, end: 11, want: [['text-0-0', '甲'], ['text-0-1', '第一行\n\n第二段'], ['text-0-2', '乙']] },
    { label: 'emptied', text: '甲\n\n\n\n乙', start: 3, end: 3, want: [['text-0-0', '甲'], ['text-0-1', ''], ['text-0-2', '乙']] },
    { label: 'markup typed into it', text: `a\n\n${QUOTE}`, start: 3, end: 3 + QUOTE.length, want: [['text-0-0', 'a'], ['text-0-1', QUOTE]] },
  ])('keeps its range as typed: $label', ({ text, start, end, want }) => {
    expect(summary(articleBlocks(text, held(text, start, end)))).toEqual(want);
  });

  it('is let go once its range no longer holds its text', () => {
    expect(summary(articleBlocks('x第一行\n', { part: 0, start: 0, end: 4, content: '第一行\n' }))).toEqual([['text-0-0', 'x第一行']]);
  });
});

describe('editing', () => {
  it('deletes a range and collapses the blank lines it leaves', () => {
    const text = 'a\n\nb\n\nc{{TS_IMG_1}}d';
    const b = articleBlocks(text)[1] as Extract<EditorBlock, { type: 'text' }>;
    expect(deleteRange(text, b.part, b.start, b.end)).toBe('a\n\nc{{TS_IMG_1}}d');
  });

  it.each([
    { label: 'no insertion point appends', text: '正文  \n', selection: null, want: `正文\n\n${QUOTE}\n\n`, at: null },
    { label: 'an empty text', text: '', selection: null, want: `${QUOTE}\n\n`, at: null },
    { label: 'a point in a marker part appends', text: 'a{{TS_IMG_1}}', selection: { part: 1, start: 0, end: 0 }, want: `a{{TS_IMG_1}}\n\n${QUOTE}\n\n`, at: null },
    { label: 'between paragraphs', text: 'a\n\nb', selection: { part: 0, start: 1, end: 1 }, want: `a\n\n${QUOTE}\n\n\n\nb`, at: 3 + QUOTE.length + 2 },
    { label: 'after a line feed', text: 'a\nb', selection: { part: 0, start: 2, end: 2 }, want: `a\n\n${QUOTE}\n\nb`, at: 3 + QUOTE.length + 2 },
    { label: 'before a single line feed', text: 'a\nb', selection: { part: 0, start: 1, end: 1 }, want: `a\n\n${QUOTE}\n\nb`, at: 3 + QUOTE.length + 1 },
    { label: 'beyond the part', text: 'ab', selection: { part: 0, start: 9, end: 9 }, want: `ab\n\n${QUOTE}\n\n`, at: 4 + QUOTE.length + 2 },
  ])('inserts HTML: $label', ({ text, selection, want, at }) => {
    const result = insertHtml(text, selection, `  ${QUOTE} `);
    expect(result.text).toBe(want);
    expect(result.selection?.end ?? null).toBe(at);
  });

  it.each([
    { text: 'a\n\nb', at: 1, want: 'a\n\n{{TS_IMG_3}}\n\nb' },
    { text: 'a\n\nb', at: 3, want: 'a\n\n{{TS_IMG_3}}\n\nb' },
    { text: 'ab', at: 2, want: 'ab\n\n{{TS_IMG_3}}' },
    { text: '', at: 0, want: '{{TS_IMG_3}}' },
  ])('inserts an illustration marker into $text at $at', ({ text, at, want }) => {
    expect(insertIllustrationMarker(text, { part: 0, start: at, end: at }, 3)).toBe(want);
  });

  it('numbers a new illustration above every outline index, marker and item', () => {
    expect(nextIllustrationNumber('', [], [0])).toBe(1);
    expect(nextIllustrationNumber('{{TS_IMG_5}}', [2, 3], [0, 4])).toBe(6);
    expect(nextIllustrationNumber('', [2], [0, 9])).toBe(10);
  });
});

describe('text styles', () => {
  it.each([
    { content: '## 小标题', style: 'h2', label: '标题块' },
    { content: '###### 深', style: 'h4', label: '标题块' },
    { content: '> 引用', style: 'quote', label: '引用块' },
    { content: '1. 一', style: 'p', label: '列表块' },
    { content: '#话题 正文', style: 'p', label: '正文块' },
  ])('$content', ({ content, style, label }) => {
    expect(textStyleOf(content)).toBe(style);
    expect(blockLabel(content)).toBe(label);
  });

  it.each([
    { content: '## 小  标题', style: 'quote' as const, want: '> 小  标题' },
    { content: '> 一\n> 二', style: 'h1' as const, want: '# 一 二' },
    { content: '# 标题', style: 'p' as const, want: '标题' },
    { content: '正文', style: 'h3' as const, want: '### 正文' },
    { content: '##   ', style: 'h2' as const, want: null },
  ])('$content as $style', ({ content, style, want }) => {
    expect(withTextStyle(content, style)).toBe(want);
  });
});

describe('defaultIllustrationPrompt', () => {
  const HEAD = '用途：解释当前位置附近的关键观点，帮助读者更快理解文章内容。\n\n画面：根据前后文设计一张适合正文阅读的配图，突出核心关系、流程、对比或关键情绪，沿用整篇文章的配图风格。';

  it.each([
    { label: 'text on both sides', part: ' 前文 \n\n 后文 ', at: 5, want: `${HEAD}\n参考文本：前文\n...\n后文` },
    { label: 'text before only, reaching 160 characters back', part: `${'甲'.repeat(200)}乙`, at: 201, want: `${HEAD}\n参考文本：${'甲'.repeat(159)}乙` },
    { label: 'only blanks within reach: the end of the whole part', part: `乙${'甲'.repeat(300)}${' '.repeat(400)}`, at: 701, want: `${HEAD}\n参考文本：${'甲'.repeat(220)}...` },
    { label: 'an empty part', part: '', at: 0, want: HEAD },
  ])('$label', ({ part, at, want }) => {
    expect(defaultIllustrationPrompt(part, at)).toBe(want);
  });
});

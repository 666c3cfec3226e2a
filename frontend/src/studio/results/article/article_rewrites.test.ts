// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fullRewriteResult, rewriteBlock, rewriteTarget } from './article_rewrites';
import { CARD_TEMPLATES } from './components';
import { articleBlocks, type EditorBlock } from './editor_blocks';

type EditableBlock = Exclude<EditorBlock, { type: 'image' }>;

const QUOTE = CARD_TEMPLATES.find((template) => template.id === 'quote')!.html;
const TEXT = `前文\n\n{{TS_IMG_1}}\n\n第一句。第二句。\n\n${QUOTE}\n\n{{TS_IMG_2}}\n\n后文`;
const blocks = articleBlocks(TEXT).filter((block): block is EditableBlock => block.type !== 'image');
const paragraph = blocks.find((block) => block.type === 'text' && block.content.startsWith('第一句'))!;
const card = blocks.find((block) => block.type === 'component')!;
const at = (offset: number) => paragraph.start + offset;

let sent: Array<Record<string, unknown>>;
let answer: string;

beforeEach(() => {
  sent = [];
  vi.stubGlobal('fetch', (_url: string, init: RequestInit) => {
    sent.push(JSON.parse(String(init.body)) as Record<string, unknown>);
    return Promise.resolve(Response.json({ modified_text: answer }));
  });
});

afterEach(() => vi.unstubAllGlobals());

describe('rewriteTarget', () => {
  it.each([
    { label: 'no selection: the whole block', selection: null, want: [at(0), at(8), '正文块'] },
    { label: 'a selected phrase', selection: { part: 2, start: at(4), end: at(8) }, want: [at(4), at(8), '改写选中文字'] },
    { label: 'a selection reaching past the block is clamped', selection: { part: 2, start: at(4), end: at(40) }, want: [at(4), at(8), '改写选中文字'] },
    { label: 'a caret only: the whole block', selection: { part: 2, start: at(3), end: at(3) }, want: [at(0), at(8), '正文块'] },
    { label: 'a selection in another part: the whole block', selection: { part: 0, start: 0, end: 2 }, want: [at(0), at(8), '正文块'] },
  ])('$label', ({ selection, want }) => {
    const target = rewriteTarget(paragraph, selection);
    expect([target.start, target.end, target.label]).toEqual(want);
  });
});

describe('rewriteBlock', () => {
  const article = { title: '题', description: '概', text: TEXT };

  it('replaces only the selected phrase and sends the text parts across the markers as neighbours', async () => {
    answer = ' 新的第二句。 ';
    const result = await rewriteBlock(rewriteTarget(paragraph, { part: 2, start: at(4), end: at(8) }), '更犀利', null, article);
    expect(result.text).toBe(TEXT.replace('第二句。', '新的第二句。'));
    expect(result.selection).toEqual({ part: 2, start: at(4), end: at(10) });
    expect(sent[0]).toMatchObject({ target_type: 'article_text', original_text: '第二句。', user_instruction: '更犀利' });
    expect(JSON.parse(String(sent[0].context))).toMatchObject({ editing_scope: 'text', previous_text: '前文\n\n', next_text: '\n\n后文' });
  });

  it('refuses a component answer that is plain prose, and takes one that parses', async () => {
    answer = '这是一段普通的文字';
    await expect(rewriteBlock(rewriteTarget(card, null), '改短', null, article)).rejects.toThrow('AI 返回的组件结构不可解析，请换个指令再试');
    answer = '<section class="ts-quote-card"><p>新金句</p></section>';
    const result = await rewriteBlock(rewriteTarget(card, null), '改短', null, article);
    expect(result.text).toContain('<section class="ts-quote-card"><p>新金句</p></section>\n\n{{TS_IMG_2}}');
    expect(JSON.parse(String(sent[1].context))).toMatchObject({ editing_scope: 'component', component_kind: 'quote' });
  });
});

describe('fullRewriteResult', () => {
  it.each([
    { label: 'all three elements', answer: '<title>新题</title>\n<abstract> 新概 </abstract>\n<article>正文</article>', want: { title: '新题', description: '新概', text: '正文' } },
    { label: 'an article element left open', answer: '<title>新题</title><article>正文没写完', want: { title: '新题', text: '正文没写完' } },
    { label: 'no article element: the rest is the text', answer: '<title>新题</title>\n只有正文\n', want: { title: '新题', text: '只有正文' } },
    { label: 'nothing but a title', answer: '<title>新题</title>', want: { title: '新题' } },
  ])('$label', ({ answer: given, want }) => {
    expect(fullRewriteResult(given)).toEqual(want);
  });
});

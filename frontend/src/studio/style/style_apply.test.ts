import { describe, expect, it } from 'vitest';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { applyPageLayout, applyStylePreset, applyStyleRequest, detectPresets, reapplyStyleCardPresets } from './style_apply';
import { pageLayouts, stylePresets } from './style_presets';

const pagesWithOwnLayouts = (): OutlineData => ({
  type: 'image',
  default_layout: 'balanced',
  strategy: '策略A（干货）',
  pages: [
    { index: 0, type: 'cover', layout: 'sparse', content: '**[布局]** sparse\n# 封面' },
    { index: 1, type: 'content', layout: 'list', content: '版式：清单列表\n标题：清单' },
    { index: 2, type: 'content', layout: 'flow', content: '# 步骤' },
  ],
});

describe('detectPresets', () => {
  it.each([
    { text: '想要写实一点，左右对比', style: 'realistic-poster', layout: 'comparison' },
    { text: '来个 PK 图', style: undefined, layout: 'comparison' },
    { text: '做成 AI 工具介绍', style: 'tech', layout: undefined },
    // Latin aliases are words: "ai" inside "plain detail" is none.
    { text: 'plain detail', style: undefined, layout: undefined },
    { text: 'a gridiron field', style: undefined, layout: undefined },
    { text: '复 古', style: 'retro', layout: undefined },
  ])('$text', ({ text, style, layout }) => {
    const found = detectPresets(text);
    expect([found.style?.id, found.layout?.id]).toEqual([style, layout]);
  });
});

describe('applying presets and layouts', () => {
  it('a preset sets the style, overlays its visual DNA and rebuilds the card', () => {
    const applied = applyStylePreset({ visual_dna: { medium: 'x', extra: 'kept' } }, stylePresets[2]);
    expect(applied.style).toBe('warm');
    expect(applied.visual_dna).toEqual({ ...stylePresets[2].visualDna, extra: 'kept' });
    expect(applied.style_card?.split('\n')[0]).toBe('整体风格：手绘治愈');
  });

  it('a layout goes onto every page and into every brief', () => {
    const applied = applyPageLayout(pagesWithOwnLayouts(), 'dense');
    expect(applied.pages!.map((page) => [page.layout, page.content])).toEqual([
      ['dense', '**[布局]** dense\n# 封面'],
      ['dense', '版式：信息密集\n标题：清单'],
      ['dense', '**[布局]** dense\n# 步骤'],
    ]);
    expect(applied.default_layout).toBe('dense');
  });

  it('a request that names nothing known is appended to the card', () => {
    const { outline, summary } = applyStyleRequest({ style: 'warm' }, '  标题用金色  ');
    expect(summary).toBe('自定义要求：标题用金色');
    expect(outline.style_card?.endsWith('\n用户补充：标题用金色')).toBe(true);
  });

  it('a request naming a preset and a layout applies both', () => {
    const { outline, summary } = applyStyleRequest(pagesWithOwnLayouts(), '复古一点，做成清单');
    expect([outline.style, outline.default_layout, summary]).toEqual(['retro', 'list', '复古杂志 + 清单列表']);
  });
});

describe('reapplyStyleCardPresets', () => {
  // The card's fixed lines hold "质感" and "封面", aliases of the realistic
  // poster and of the sparse layout; they once re-detected every card as those.
  it.each(stylePresets.map((preset) => ({ id: preset.id, preset })))(
    're-applying the card of preset $id keeps its style, visual DNA and page layouts',
    ({ preset }) => {
      const outline = applyStylePreset(pagesWithOwnLayouts(), preset);
      const again = reapplyStyleCardPresets(outline);
      expect(again.style).toBe(preset.style);
      expect(again.visual_dna).toEqual(preset.visualDna);
      expect(again.default_layout).toBe('balanced');
      expect(again.pages!.map((page) => page.layout)).toEqual(['sparse', 'list', 'flow']);
      expect(again.style_card).toBe(outline.style_card);
    },
  );

  it.each(pageLayouts.map((layout) => ({ id: layout.id })))('the card of default layout $id keeps it', ({ id }) => {
    const outline = applyStylePreset({ ...pagesWithOwnLayouts(), default_layout: id }, stylePresets[0]);
    expect(reapplyStyleCardPresets(outline)).toBe(outline);
  });

  it("keeps the outline's own colours while the card names its preset", () => {
    const outline = { ...applyStylePreset(pagesWithOwnLayouts(), stylePresets[4]) };
    outline.visual_dna = { ...outline.visual_dna, palette: '我自己的配色' };
    expect(reapplyStyleCardPresets(outline).visual_dna?.palette).toBe('我自己的配色');
  });

  it('applies a style and a layout the user wrote into the card, and keeps the card text', () => {
    const outline = applyStylePreset(pagesWithOwnLayouts(), stylePresets[0]);
    const card = outline.style_card!.replace('整体风格：科技信息图', '整体风格：想要复古胶片感').replace('默认版式：均衡图文', '默认版式:清单');
    const again = reapplyStyleCardPresets({ ...outline, style_card: card });
    expect([again.style, again.default_layout, again.style_card]).toEqual(['retro', 'list', card]);
    expect(again.pages!.map((page) => page.layout)).toEqual(['list', 'list', 'list']);
  });

  it('an English word containing "ai" in the style line is no tech request', () => {
    const outline = applyStylePreset(pagesWithOwnLayouts(), stylePresets[3]);
    const card = outline.style_card!.replace('整体风格：清爽自然', '整体风格：plain detail');
    expect(reapplyStyleCardPresets({ ...outline, style_card: card }).style).toBe('fresh');
  });

  it('a card still being written by the AI names nothing', () => {
    const outline = { ...pagesWithOwnLayouts(), style_card: '整体风格：AI 正在构思中...\n默认版式：AI 正在选择中...' };
    expect(reapplyStyleCardPresets(outline)).toBe(outline);
  });
});

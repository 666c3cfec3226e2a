import { describe, expect, it } from 'vitest';
import { findStylePreset, layoutLabel, matchLayoutId, normalizeLayoutId } from './style_presets';

describe('style presets and layouts', () => {
  it.each([
    // The tech preset's style word is "minimal"; the minimal preset's own id wins.
    { word: 'minimal', want: 'minimal' },
    { word: 'tech', want: 'tech' },
    { word: 'realistic-poster', want: 'realistic-poster' },
    { word: 'Minimal', want: undefined },
    { word: '', want: undefined },
  ])('findStylePreset($word) is $want', ({ word, want }) => {
    expect(findStylePreset(word)?.id).toBe(want);
  });

  it.each([
    { text: '清单', want: 'list' },
    { text: ' P K ', want: 'comparison' },
    { text: '平铺网格', want: 'quadrant' },
    { text: 'GRID', want: 'quadrant' },
    { text: '不是版式', want: undefined },
    { text: '', want: undefined },
  ])('matchLayoutId($text) is $want', ({ text, want }) => {
    expect(matchLayoutId(text)).toBe(want);
  });

  it.each([
    { text: '清单', want: 'list' },
    { text: 'my-layout', want: 'my-layout' },
    { text: '', want: 'balanced' },
    { text: undefined, want: 'balanced' },
  ])('normalizeLayoutId($text) is $want', ({ text, want }) => {
    expect(normalizeLayoutId(text)).toBe(want);
  });

  it('layoutLabel answers the label, else the id itself, else empty', () => {
    expect([layoutLabel('flow'), layoutLabel('custom'), layoutLabel(undefined)]).toEqual(['步骤流程', 'custom', '']);
  });
});

import { describe, expect, it } from 'vitest';
import { coverPreviewSignature, isCoverPreviewCurrent, isCoverPreviewStale, stableStringify } from './cover_signature';

const outline = () => ({
  style: 'warm',
  visual_dna: { palette: 'p', mood: 'm' },
  pages: [{ index: 0, type: 'cover', title: '封面标题', image_url: 'asset://localhost/c.png' }],
});

describe('cover preview signature', () => {
  it('sorts keys at every level and writes missing values as null', () => {
    expect(stableStringify({ b: [1, { d: undefined, c: 'x' }], a: null })).toBe('{"a":null,"b":[1,{"c":"x","d":null}]}');
  });

  it('changes with one character of the cover title, not with the order of the visual DNA', () => {
    const base = coverPreviewSignature(outline());
    const reordered = { ...outline(), visual_dna: { mood: 'm', palette: 'p' } };
    const retitled = outline();
    retitled.pages[0].title = '封面标题!';
    expect(coverPreviewSignature(reordered)).toBe(base);
    expect(coverPreviewSignature(retitled)).not.toBe(base);
  });

  it.each([
    { name: 'a confirmed preview of the current settings', change: {}, current: true, stale: false },
    { name: 'settings changed since', change: { style: 'cute' }, current: false, stale: true },
    { name: 'an unconfirmed preview', change: { cover_preview_confirmed: false }, current: false, stale: false },
  ])('$name', ({ change, current, stale }) => {
    const confirmed = { ...outline(), cover_preview_confirmed: true, cover_preview_signature: coverPreviewSignature(outline()) };
    const changed = { ...confirmed, ...change };
    expect([isCoverPreviewCurrent(changed), isCoverPreviewStale(changed)]).toEqual([current, stale]);
  });
});

import { describe, expect, it } from 'vitest';
import type { OutlineData } from '../../shared/workflow_snapshot';
import { buildOutlineSignature, canonicalOutlineText, generationTargets, isSignatureCurrent, normalizeResultsOutline } from './results_outline';

describe('outline signature', () => {
  const cases: Array<[string, unknown, string]> = [
    ['keys in code-unit order at every depth', { b: 1, a: { z: true, B: null } }, '{"a":{"B":null,"z":true},"b":1}'],
    ['ignored keys and undefined members left out at depth', { pages: [{ audio_url: 'x', t: 'a', u: undefined }], outline_status: 'running' }, '{"pages":[{"t":"a"}]}'],
    ['non-ASCII kept, holes as null', { t: '秋日"', list: Object.assign(new Array(3), { 0: 1.5, 2: 2 }) }, '{"list":[1.5,null,2],"t":"秋日\\""}'],
  ];
  it.each(cases)('%s', (_name, value, text) => {
    expect(canonicalOutlineText(value)).toBe(text);
  });

  it('reuses a saved signature with or without the mode suffix, and not after a mode switch', () => {
    const outline: OutlineData = { type: 'content_video', scenes: [{ content: 'a', audio_url: 'x' }] };
    const signature = buildOutlineSignature(outline, 'merged');
    const noSuffix = signature.slice(0, signature.indexOf('::'));
    const withNewAudio = { ...outline, scenes: [{ content: 'a', audio_url: 'y' }], outline_status: 'done' };
    expect(isSignatureCurrent(signature, withNewAudio, 'merged')).toBe(true);
    expect(isSignatureCurrent(noSuffix, outline, 'merged')).toBe(true);
    expect(isSignatureCurrent(signature, outline, 'split')).toBe(false);
  });
});

describe('targets of the normalised outline', () => {
  const video: OutlineData = { type: 'content_video', scenes: [{ index: 7, content: '一' }, { dialogue: '二' }, { description: '' }] };
  const article: OutlineData = {
    type: 'article',
    illustrations: [{ index: 3 }, { marker: '{{TS_IMG_9}}' }, {}],
  };
  const cases: Array<[string, OutlineData, string, 'merged' | 'split', unknown[]]> = [
    ['image pages by position', { pages: [{ index: 4 }, {}] }, 'image', 'split', [0, 1]],
    ['video scenes split', video, 'content_video', 'split', [0, 1, 2]],
    ['one merged video', video, 'content_video', 'merged', [{ index: 0, type: 'merged', content: '一\n\n二' }]],
    ['article thumbnail then illustrations by number', article, 'article', 'split', [0, 3, 9, 3]],
    ['a poster has none', { pages: [{}] }, 'poster', 'split', []],
  ];
  it.each(cases)('%s', (_name, outline, type, mode, expected) => {
    const targets = generationTargets(normalizeResultsOutline(outline), type, mode);
    if (typeof expected[0] === 'object') expect(targets).toEqual(expected);
    else expect(targets.map((target) => target.index)).toEqual(expected);
  });

  it('marks every illustration by its number', () => {
    const outline = normalizeResultsOutline(article);
    expect(outline.illustrations?.map((item) => item.marker)).toEqual(['{{TS_IMG_3}}', '{{TS_IMG_9}}', '{{TS_IMG_3}}']);
  });
});

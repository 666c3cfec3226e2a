import { describe, expect, it } from 'vitest';
import { studioView } from './studio_route';

describe('studio step router', () => {
  it.each([
    { type: 'poster', step: 1, want: 'input' },
    { type: 'poster', step: 2, want: 'posterChat' },
    { type: 'poster', step: 4, want: 'posterChat' },
    { type: 'image', step: 2, want: 'outline' },
    { type: 'article', step: 3, want: 'results' },
    { type: 'short_drama', step: 4, want: 'publish' },
    { type: 'image', step: 7, want: null },
  ])('$type at step $step shows $want', ({ type, step, want }) => {
    expect(studioView(type, step)).toBe(want);
  });
});

import { describe, expect, it } from 'vitest';
import { truncateUtf16Safe } from './text';

describe('truncateUtf16Safe', () => {
  it.each([
    { label: 'short text stays', input: 'abc', limit: 5, want: 'abc' },
    { label: 'plain cut', input: 'abcdef', limit: 3, want: 'abc' },
    { label: 'emoji straddling the limit is dropped whole', input: 'ab😀cd', limit: 3, want: 'ab' },
    { label: 'emoji ending at the limit is kept', input: 'ab😀cd', limit: 4, want: 'ab😀' },
    { label: 'zero limit', input: 'abc', limit: 0, want: '' },
  ])('$label', ({ input, limit, want }) => {
    expect(truncateUtf16Safe(input, limit)).toBe(want);
  });
});

import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { useSettledValue } from './use_settled_value';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it('follows the value only once it has stopped changing for the pause', () => {
  const { result, rerender } = renderHook(({ value }) => useSettledValue(value, 200), { initialProps: { value: 'a' } });
  for (const value of ['ab', 'abc', 'abcd']) {
    rerender({ value });
    act(() => vi.advanceTimersByTime(150));
    expect(result.current).toBe('a');
  }
  act(() => vi.advanceTimersByTime(50));
  expect(result.current).toBe('abcd');
});

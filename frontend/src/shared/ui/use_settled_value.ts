import { useEffect, useState } from 'react';

// The value once it has stopped changing for `pauseMs`: what follows typing
// from beside it (a preview) renders once per pause, not on every key.
export function useSettledValue<T>(value: T, pauseMs: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    if (Object.is(value, settled)) return;
    const timer = setTimeout(() => setSettled(value), pauseMs);
    return () => clearTimeout(timer);
  }, [value, settled, pauseMs]);
  return settled;
}

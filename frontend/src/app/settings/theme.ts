import { readStored, writeStored } from '../../shared/storage';

export const THEME_KEY = 'theme';

// The theme at start: a stored "dark", or nothing stored and a system that
// prefers dark. Nothing is written at start.
export function initialDark(): boolean {
  const stored = readStored(THEME_KEY);
  if (stored === 'dark') return true;
  if (stored) return false;
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches;
}

export function applyDark(dark: boolean): void {
  document.documentElement.classList.toggle('dark', dark);
}

// Flips the theme, stores the choice and answers the new state.
export function toggleDark(dark: boolean): boolean {
  const next = !dark;
  applyDark(next);
  writeStored(THEME_KEY, next ? 'dark' : 'light');
  return next;
}

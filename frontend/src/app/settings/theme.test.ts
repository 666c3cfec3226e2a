// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyDark, initialDark, toggleDark } from './theme';

function systemPrefersDark(dark: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: dark && query === '(prefers-color-scheme: dark)' }));
}

afterEach(() => {
  localStorage.clear();
  document.documentElement.classList.remove('dark');
});

describe('theme', () => {
  it.each([
    { label: 'nothing stored, system dark', stored: null, system: true, want: true },
    { label: 'nothing stored, system light', stored: null, system: false, want: false },
    { label: 'stored dark', stored: 'dark', system: false, want: true },
    { label: 'stored light beats a dark system', stored: 'light', system: true, want: false },
    { label: 'any other stored value is light', stored: 'blue', system: true, want: false },
  ])('$label', ({ stored, system, want }) => {
    if (stored) localStorage.setItem('theme', stored);
    systemPrefersDark(system);
    expect(initialDark()).toBe(want);
    expect(localStorage.getItem('theme')).toBe(stored);
  });

  it('the toggle flips the class and stores the choice', () => {
    applyDark(true);
    expect(toggleDark(true)).toBe(false);
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    expect(localStorage.getItem('theme')).toBe('light');
    expect(toggleDark(false)).toBe(true);
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(localStorage.getItem('theme')).toBe('dark');
  });
});

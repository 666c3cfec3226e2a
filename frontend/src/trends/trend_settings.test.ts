// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import {
  loadTrendSettings,
  normalizeCacheTtl,
  normalizeRsshubBaseUrl,
  saveTrendSettings,
  TREND_SETTINGS_KEY,
} from './trend_settings';

afterEach(() => localStorage.clear());

describe('trend settings', () => {
  it.each([
    { input: '  rss.example.org/  ', want: 'https://rss.example.org' },
    { input: 'HTTPS://X.org//', want: 'HTTPS://X.org' },
    { input: 'http://127.0.0.1:1200', want: 'http://127.0.0.1:1200' },
    { input: '/', want: '' },
    { input: null, want: '' },
    { input: undefined, want: '' },
  ])('normalizeRsshubBaseUrl($input) is "$want"', ({ input, want }) => {
    expect(normalizeRsshubBaseUrl(input)).toBe(want);
  });

  it.each([
    { input: 10, want: 30 },
    { input: 44.5, want: 45 },
    { input: '90', want: 90 },
    { input: '', want: 30 },
    { input: null, want: 30 },
    { input: undefined, want: 60 },
    { input: 'abc', want: 60 },
    { input: Infinity, want: 60 },
  ])('normalizeCacheTtl($input) is $want', ({ input, want }) => {
    expect(normalizeCacheTtl(input)).toBe(want);
  });

  it('reads defaults, normalises what is stored and resets an unreadable record', () => {
    expect(loadTrendSettings()).toEqual({ rsshubBaseUrl: '', cacheTtlMinutes: 60 });
    saveTrendSettings({ rsshubBaseUrl: 'https://rss.example.org', cacheTtlMinutes: 45 });
    expect(JSON.parse(localStorage.getItem(TREND_SETTINGS_KEY)!)).toEqual({
      rsshubBaseUrl: 'https://rss.example.org',
      cacheTtlMinutes: 45,
      customRsshubBaseUrl: true,
    });
    localStorage.setItem(TREND_SETTINGS_KEY, '{"rsshubBaseUrl":"rss.example.org/","cacheTtlMinutes":"5"}');
    expect(loadTrendSettings()).toEqual({ rsshubBaseUrl: 'https://rss.example.org', cacheTtlMinutes: 30 });
    // An earlier save of the untouched field kept the example address.
    localStorage.setItem(TREND_SETTINGS_KEY, '{"rsshubBaseUrl":"https://rsshub.app","cacheTtlMinutes":60,"customRsshubBaseUrl":false}');
    expect(loadTrendSettings().rsshubBaseUrl).toBe('');
    saveTrendSettings({ rsshubBaseUrl: '', cacheTtlMinutes: 60 });
    expect(JSON.parse(localStorage.getItem(TREND_SETTINGS_KEY)!).customRsshubBaseUrl).toBe(false);
    localStorage.setItem(TREND_SETTINGS_KEY, 'null');
    expect(loadTrendSettings().cacheTtlMinutes).toBe(60);
    expect(localStorage.getItem(TREND_SETTINGS_KEY)).toBeNull();
  });
});

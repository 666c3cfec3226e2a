// @vitest-environment jsdom
import i18next from 'i18next';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setUpTranslation } from './i18n';

function browserWith(languages: string[], search = '') {
  vi.spyOn(navigator, 'languages', 'get').mockReturnValue(languages);
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(languages[0] ?? '');
  window.history.replaceState(null, '', `/${search}`);
}

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  window.history.replaceState(null, '', '/');
});

describe('language at start', () => {
  it.each([
    { label: 'the query parameter beats the stored language', languages: ['zh-CN'], search: '?lng=en', stored: 'zh', want: 'en', title: 'History' },
    { label: 'stored language beats the browser', languages: ['en-US'], search: '', stored: 'zh', want: 'zh', title: '历史' },
    { label: 'the browser language when nothing is stored', languages: ['en-US'], search: '', stored: null, want: 'en-US', title: 'History' },
    { label: 'a language without a table shows Chinese', languages: ['fr-FR'], search: '', stored: null, want: 'fr-FR', title: '历史' },
    // WebKit reports the locale of a process started under LANG=C.UTF-8 as its language.
    { label: 'a process without a locale (C) takes the fallback', languages: ['C'], search: '', stored: null, want: 'zh', title: '历史' },
    { label: 'a process without a locale (C.UTF-8) takes the fallback', languages: ['C.UTF-8'], search: '', stored: null, want: 'zh', title: '历史' },
    { label: 'a process without a locale (POSIX) takes the fallback', languages: ['POSIX'], search: '', stored: null, want: 'zh', title: '历史' },
  ])('$label', async ({ languages, search, stored, want, title }) => {
    browserWith(languages, search);
    if (stored) localStorage.setItem('i18nextLng', stored);
    const instance = await setUpTranslation(i18next.createInstance());
    expect(instance.language).toBe(want);
    expect(instance.t('historyTitle')).toBe(title);
    expect(localStorage.getItem('i18nextLng')).toBe(want);
  });

  it.each([
    { languages: ['en-GB'], want: 'en' },
    { languages: ['fr-FR'], want: 'zh' },
    { languages: ['C'], want: 'zh' },
  ])('the root element names the language of the texts shown for $languages', async ({ languages, want }) => {
    browserWith(languages);
    await setUpTranslation(i18next.createInstance());
    expect(document.documentElement.lang).toBe(want);
  });

  it('a chosen language is stored', async () => {
    browserWith(['en-US']);
    const instance = await setUpTranslation(i18next.createInstance());
    await instance.changeLanguage('zh');
    expect(localStorage.getItem('i18nextLng')).toBe('zh');
  });
});

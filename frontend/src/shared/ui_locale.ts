import i18next from 'i18next';

// The locale for dates and times: the UI's language, never the process's
// (a window started under LANG=C would otherwise show "06:39 PM" in the
// Chinese UI).
export function uiLocale(): string {
  const language = i18next.resolvedLanguage ?? i18next.language ?? '';
  return language.toLowerCase().startsWith('en') ? 'en-US' : 'zh-CN';
}

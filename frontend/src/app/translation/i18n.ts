import i18next, { type i18n } from 'i18next';
import LanguageDetector from 'i18next-browser-languagedetector';
import { initReactI18next } from 'react-i18next';
import { en } from './en';
import { zh } from './zh';

export const FALLBACK_LANGUAGE = 'zh';

// Where the language comes from at start, first match wins. Set explicitly:
// the detector's defaults have changed between its versions.
export const DETECTION_ORDER = ['querystring', 'cookie', 'localStorage', 'sessionStorage', 'navigator', 'htmlTag'];

export async function setUpTranslation(instance: i18n = i18next): Promise<i18n> {
  await instance
    .use(LanguageDetector)
    .use(initReactI18next)
    .init({
      resources: { en: { translation: en }, zh: { translation: zh } },
      fallbackLng: FALLBACK_LANGUAGE,
      detection: {
        order: DETECTION_ORDER,
        lookupQuerystring: 'lng',
        lookupCookie: 'i18next',
        lookupLocalStorage: 'i18nextLng',
        lookupSessionStorage: 'i18nextLng',
        caches: ['localStorage'],
      },
      // React renders every text as a text node, so nothing needs escaping here.
      interpolation: { escapeValue: false },
      returnNull: false,
    });
  return instance;
}

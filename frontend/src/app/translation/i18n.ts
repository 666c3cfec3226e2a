import i18next, { type BackendModule, type i18n } from 'i18next';
import LanguageDetector from 'i18next-browser-languagedetector';
import { initReactI18next } from 'react-i18next';

export const FALLBACK_LANGUAGE = 'zh';

// Where the language comes from at start, first match wins. Set explicitly:
// the detector's defaults have changed between its versions.
export const DETECTION_ORDER = ['querystring', 'cookie', 'localStorage', 'sessionStorage', 'navigator', 'htmlTag'];

// Only the base languages have tables: English for any "en" code, Chinese
// for every other.
export function tableLanguage(code: string): 'en' | 'zh' {
  return code.toLowerCase().split('-')[0] === 'en' ? 'en' : 'zh';
}

// A process without a locale ("C", "POSIX", "C.UTF-8") reports it as its
// language; that is no choice of the user's, so the page takes its fallback.
export function fromDetectedLanguage(code: string): string {
  return /^(c|posix)([._@-]|$)/i.test(code) ? FALLBACK_LANGUAGE : code;
}

const TABLES: Record<string, () => Promise<Record<string, string>>> = {
  en: () => import('./en').then((module) => module.en),
  zh: () => import('./zh').then((module) => module.zh),
};

// Each table is its own chunk, so only the language in use is loaded; a
// language without a table reads through to the fallback.
const tableLoader: BackendModule = {
  type: 'backend',
  init() {},
  read(language, _namespace, done) {
    const load = TABLES[language];
    if (!load) {
      done(null, {});
      return;
    }
    load().then(
      (texts) => done(null, texts),
      (error: unknown) => done(error instanceof Error ? error : new Error(String(error)), false),
    );
  },
};

// The shell shows its dialogs in the page's language: it reads the root
// element's lang attribute, as assistive tools do.
function markDocumentLanguage(code: string): void {
  document.documentElement.lang = tableLanguage(code);
}

export async function setUpTranslation(instance: i18n = i18next): Promise<i18n> {
  instance.on('languageChanged', markDocumentLanguage);
  await instance
    .use(tableLoader)
    .use(LanguageDetector)
    .use(initReactI18next)
    .init({
      // English has every key, so only other languages need the Chinese table.
      fallbackLng: (code) => (tableLanguage(code) === 'en' ? [] : [FALLBACK_LANGUAGE]),
      load: 'languageOnly',
      detection: {
        order: DETECTION_ORDER,
        lookupQuerystring: 'lng',
        lookupCookie: 'i18next',
        lookupLocalStorage: 'i18nextLng',
        lookupSessionStorage: 'i18nextLng',
        caches: ['localStorage'],
        convertDetectedLanguage: fromDetectedLanguage,
      },
      // React renders every text as a text node, so nothing needs escaping here.
      interpolation: { escapeValue: false },
      returnNull: false,
    });
  return instance;
}

import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';
import { en } from '../app/translation/en';
import { zh } from '../app/translation/zh';

async function initialise(): Promise<void> {
  if (!i18next.isInitialized) {
    await i18next.use(initReactI18next).init({
      resources: { en: { translation: en }, zh: { translation: zh } },
      lng: 'en',
      fallbackLng: 'zh',
      interpolation: { escapeValue: false },
    });
  }
}

// The page's global translation instance, in English, for component tests.
export async function useEnglish(): Promise<void> {
  await initialise();
  await i18next.changeLanguage('en');
}

// The same instance in Chinese, the page's fallback language.
export async function useChinese(): Promise<void> {
  await initialise();
  await i18next.changeLanguage('zh');
}

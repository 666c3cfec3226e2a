import { sharedEn } from '../../shared/translation/en';
import { generationEn } from '../../generation/translation/en';
import { libraryEn } from '../../library/translation/en';
import { studioEn } from '../../studio/translation/en';
import { trendsEn } from '../../trends/translation/en';
import { videoEn } from '../../video/translation/en';
import { appEn } from './app_en';
import type { TranslationKey } from './zh';

// The English table, merged in the same order as the Chinese one.
export const en: Record<TranslationKey, string> = {
  ...appEn,
  ...sharedEn,
  ...libraryEn,
  ...studioEn,
  ...generationEn,
  ...videoEn,
  ...trendsEn,
};

import { sharedZh } from '../../shared/translation/zh';
import { generationZh } from '../../generation/translation/zh';
import { libraryZh } from '../../library/translation/zh';
import { studioZh } from '../../studio/translation/zh';
import { trendsZh } from '../../trends/translation/zh';
import { videoZh } from '../../video/translation/zh';
import { appZh } from './app_zh';

// The Chinese table: every subsystem's texts in one flat namespace, merged in
// the same order as the English table.
export const zh = { ...appZh, ...sharedZh, ...libraryZh, ...studioZh, ...generationZh, ...videoZh, ...trendsZh } as const;

export type TranslationKey = keyof typeof zh;

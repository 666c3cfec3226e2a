import { Clapperboard, FileSearch, FileText, Image, Newspaper, Palette, Settings, Video, type LucideIcon } from 'lucide-react';
import type { TranslationKey } from '../translation/zh';

export type FrameView = 'history' | 'trends' | 'videoParser' | 'settings';
export type ToolView = Exclude<FrameView, 'history'>;

export interface NavEntry<V extends string> {
  value: V;
  labelKey: TranslationKey;
  icon: LucideIcon;
}

export const CREATION_ENTRIES: NavEntry<string>[] = [
  { value: 'image', labelKey: 'imageCreation', icon: Image },
  { value: 'content_video', labelKey: 'contentVideoCreation', icon: Video },
  { value: 'short_drama', labelKey: 'shortDramaCreation', icon: Clapperboard },
  { value: 'article', labelKey: 'articleCreation', icon: FileText },
  { value: 'poster', labelKey: 'posterCreation', icon: Palette },
];

export const TOOL_ENTRIES: NavEntry<ToolView>[] = [
  { value: 'trends', labelKey: 'trendingNews', icon: Newspaper },
  { value: 'videoParser', labelKey: 'videoParser', icon: FileSearch },
  { value: 'settings', labelKey: 'settingsNav', icon: Settings },
];

export const RECENT_LIMIT = 5;
export { HISTORY_REQUEST_EVENT } from '../../studio/workspace/history_selection';

import type { trendsZh } from './zh';

// The trends screen and the cookie settings it shares with the video tools: English texts.
export const trendsEn: Record<keyof typeof trendsZh, string> = {
  loading: 'Loading...',
  trendsSearchPlaceholder: 'Search titles, summaries, and sources',
  trendsLoadFailed: 'Failed to load trending news',
  privateTrendsLoadFailed: 'Failed to load private sources',
  privateTrendsPartialFailed: 'Some private sources failed:',
  privateSource: 'Private source',
  publicTrendsUnavailable:
    'Public RSSHub sources are temporarily unavailable. Private cookie sources are still shown.',
  publicTrendsStatus:
    'Public sources: {{available}}/{{total}} available, {{failed}} failed, {{missing}} pending.',
  updatedAt: 'Updated',
  notUpdated: 'Not updated',
  staleData: 'stale',
  sourceError: 'Source error',
  noTrendItems: 'No items yet',
  noTrendSources: 'No sources configured',
  trendSourcesAllFailed: 'Every source failed to load. Check your network and refresh.',
  useAsInspiration: 'Use',
  openOriginal: 'Open',
  originalPreview: 'Original Preview',
  copyLink: 'Copy link',
  cookieSettingsDesc: 'Configure the RSS source URL, local cache, and private source cookies here.',
  rsshubBaseUrl: 'RSS source URL',
  rsshubSettingsDesc:
    'Default is https://rsshub.app. Change it only when you need a custom RSSHub source. Cache is at least {{min}} minutes.',
  trendsCacheMinutes: 'Cache minutes',
  closePreview: 'Close preview',
  cookieSettings: 'Private source cookies',
  cookieSecurityNote:
    'Cookies are login credentials. Use a secondary account when possible and clear them when you no longer need private sources.',
  cookieLocalOnly: 'Stored in this browser only.',
  cookieSaved: 'Saved locally.',
  saveCookies: 'Save',
  clearCookies: 'Clear',
  importCookieFile: 'Import file',
  cookiePlatformWeibo: 'Weibo',
  cookiePlatformDouyin: 'Douyin',
  cookiePlatformXiaohongshu: 'Xiaohongshu',
  cookiePlatformBilibili: 'Bilibili',
  cookiePlatformYouTube: 'YouTube',
  cookiePlaceholderWeibo: 'Paste Weibo cookie, for example: SUB=...; SUBP=...',
  cookiePlaceholderDouyin:
    'Paste Cookie Editor JSON, cookies.txt, or a Cookie string from an opened Douyin video page.',
  cookiePlaceholderXiaohongshu: 'Paste Xiaohongshu cookie, for example: a1=...; web_session=...',
  cookiePlaceholderBilibili: 'Paste Bilibili cookie, for example: SESSDATA=...; bili_jct=...',
  cookiePlaceholderYouTube:
    'Optional. Paste YouTube/Google Cookie Editor JSON, cookies.txt, or a Cookie string when restricted videos need login.',
};

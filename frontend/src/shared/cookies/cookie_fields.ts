import type { CookiePlatform } from './platform_cookies';

// The cookie fields of the settings panels (trends and video tools), in order.
export const COOKIE_FIELDS = [
  { id: 'weibo', labelKey: 'cookiePlatformWeibo', placeholderKey: 'cookiePlaceholderWeibo' },
  { id: 'douyin', labelKey: 'cookiePlatformDouyin', placeholderKey: 'cookiePlaceholderDouyin' },
  { id: 'xiaohongshu', labelKey: 'cookiePlatformXiaohongshu', placeholderKey: 'cookiePlaceholderXiaohongshu' },
  { id: 'bilibili', labelKey: 'cookiePlatformBilibili', placeholderKey: 'cookiePlaceholderBilibili' },
  { id: 'youtube', labelKey: 'cookiePlatformYouTube', placeholderKey: 'cookiePlaceholderYouTube' },
] as const satisfies ReadonlyArray<{ id: CookiePlatform; labelKey: string; placeholderKey: string }>;

import type { CookiePlatform, TrendCookies } from '../shared/cookies/platform_cookies';

// YouTube is kept for the video tools and never asked for a hot list.
export const PRIVATE_PLATFORMS: readonly CookiePlatform[] = ['weibo', 'douyin', 'xiaohongshu', 'bilibili'];

// The cookies a private load sends: non-blank, untrimmed.
export function activeCookieEntries(cookies: TrendCookies): Array<[CookiePlatform, string]> {
  return PRIVATE_PLATFORMS.filter((platform) => cookies[platform].trim()).map((platform) => [platform, cookies[platform]]);
}

// djb2 with XOR over UTF-16 code units, 32-bit, in base 36.
export function cookieHash(text: string): string {
  let hash = 5381;
  for (let index = 0; index < text.length; index += 1) {
    hash = Math.imul(hash, 33) ^ text.charCodeAt(index);
  }
  return (hash >>> 0).toString(36);
}

// Ties the private cache to the cookies it was loaded with.
export function trendCookieSignature(cookies: TrendCookies): string {
  return activeCookieEntries(cookies)
    .map(([platform, value]) => `${platform}:${cookieHash(value.trim())}`)
    .sort()
    .join('|');
}

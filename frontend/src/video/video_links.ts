import type { CookiePlatform, TrendCookies } from '../shared/cookies/platform_cookies';

// The first web link of a pasted share text. Full-width punctuation and
// closing brackets that the share text puts right after the link are cut
// from its end; "）" and "】" stay, as the platforms use them in paths.
const LINK_PATTERN = /https?:\/\/[^\s"'<>]+/i;
const TRAILING_PUNCTUATION = /[，。！？；、)\]}>]+$/u;

export function extractVideoLink(text: string): string {
  const match = LINK_PATTERN.exec(text);
  if (!match) return '';
  return match[0].trim().replace(TRAILING_PUNCTUATION, '');
}

// The platforms' public domains, as the native side names them.
const PLATFORM_DOMAINS: ReadonlyArray<[CookiePlatform, readonly string[]]> = [
  ['bilibili', ['bilibili.com', 'b23.tv']],
  ['douyin', ['douyin.com']],
  ['xiaohongshu', ['xiaohongshu.com', 'xhslink.com', 'rednote.com']],
  ['weibo', ['weibo.com']],
  ['youtube', ['youtube.com', 'youtu.be', 'youtube-nocookie.com']],
];

// A host belongs to a domain when it is the domain or ends in "." and the
// domain; never by containment, so "b23.tv.example" or "notbilibili.com"
// get no platform's cookie.
function hostMatches(host: string, domain: string): boolean {
  return host === domain || host.endsWith(`.${domain}`);
}

function hostOf(link: string): string | null {
  try {
    return new URL(link).hostname.toLowerCase();
  } catch {
    return null;
  }
}

export function videoPlatformOf(link: string): CookiePlatform | null {
  const host = hostOf(link);
  if (host === null) return null;
  const entry = PLATFORM_DOMAINS.find(([, domains]) => domains.some((domain) => hostMatches(host, domain)));
  return entry ? entry[0] : null;
}

export function cookieForVideoUrl(link: string, cookies: TrendCookies): string {
  const platform = videoPlatformOf(link);
  return platform ? cookies[platform] : '';
}

export const isBilibiliUrl = (link: string) => videoPlatformOf(link) === 'bilibili';
export const isDouyinUrl = (link: string) => videoPlatformOf(link) === 'douyin';
export const isXiaohongshuUrl = (link: string) => videoPlatformOf(link) === 'xiaohongshu';
export const isYouTubeUrl = (link: string) => videoPlatformOf(link) === 'youtube';

import { readStored, removeStored, writeStored } from '../storage';

// Platform cookies as the user pastes or imports them: a cookie editor's JSON
// export, a Netscape cookies.txt or a raw header, always kept as header text.
// The trends screen and the video tools screen share this record.

export const TREND_COOKIES_KEY = 'tessellarium_trend_cookies';

export const COOKIE_PLATFORMS = ['weibo', 'douyin', 'xiaohongshu', 'bilibili', 'youtube'] as const;
export type CookiePlatform = (typeof COOKIE_PLATFORMS)[number];
export type TrendCookies = Record<CookiePlatform, string>;

export interface CookiePair {
  name: string;
  value: string;
}

const NON_COOKIE_KEYS = new Set([
  'url',
  'domain',
  'path',
  'filename',
  'expirationDate',
  'secure',
  'httpOnly',
  'hostOnly',
  'sameSite',
  'storeId',
  'session',
]);

export function emptyTrendCookies(): TrendCookies {
  return { weibo: '', douyin: '', xiaohongshu: '', bilibili: '', youtube: '' };
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function present(value: unknown): boolean {
  return value !== null && value !== undefined;
}

export function cookieFromObject(value: unknown): CookiePair | null {
  if (!isPlainObject(value) || typeof value.name !== 'string' || !value.name.trim()) return null;
  const raw = present(value.value) ? value.value : present(value.val) ? value.val : '';
  return { name: value.name.trim(), value: typeof raw === 'string' ? raw : String(raw) };
}

function pairsOf(list: unknown[]): CookiePair[] {
  return list.map(cookieFromObject).filter((pair): pair is CookiePair => pair !== null);
}

export function cookiesFromJson(value: unknown): CookiePair[] {
  if (Array.isArray(value)) return pairsOf(value);
  if (!isPlainObject(value)) return [];
  const list = present(value.cookies) ? value.cookies : value.data;
  if (Array.isArray(list)) return pairsOf(list);
  const single = cookieFromObject(value);
  if (single) return [single];
  return Object.entries(value)
    .filter(([key, member]) => !NON_COOKIE_KEYS.has(key) && ['string', 'number', 'boolean'].includes(typeof member))
    .map(([key, member]) => ({ name: key, value: String(member) }));
}

export function cookiesFromNetscapeText(text: string): CookiePair[] {
  return text
    .split('\n')
    .map((line) => line.replace(/\r$/, '').trim())
    // Browsers export the cookies that scripts may not read (session logins
    // among them) behind this prefix; they are cookies, not comments.
    .map((line) => line.replace(/^#HttpOnly_/, ''))
    .filter((line) => line && !line.startsWith('#'))
    .map((line) => line.split('\t'))
    .filter((fields) => fields.length >= 7)
    .map((fields) => ({ name: fields[5].trim(), value: fields[6].trim() }))
    .filter((pair) => pair.name);
}

export function cookieHeaderText(pairs: CookiePair[]): string {
  return pairs.map((pair) => `${pair.name}=${pair.value}`).join('; ');
}

function parsedJson(text: string): { value: unknown } | null {
  try {
    return { value: JSON.parse(text) };
  } catch {
    return null;
  }
}

export function normalizeCookieInput(text: string): string {
  const trimmed = text.trim();
  if (!trimmed) return '';
  const json = parsedJson(trimmed);
  if (json) {
    const pairs = cookiesFromJson(json.value);
    if (pairs.length) return cookieHeaderText(pairs);
  }
  const netscape = cookiesFromNetscapeText(trimmed);
  if (netscape.length) return cookieHeaderText(netscape);
  return trimmed
    .replace(/^cookie:\s*/i, '')
    .replace(/\r?\n/g, '; ')
    .trim();
}

export function normalizeTrendCookies(value: unknown = {}): TrendCookies {
  const source = isPlainObject(value) ? value : {};
  const cookies = emptyTrendCookies();
  for (const platform of COOKIE_PLATFORMS) {
    const member = source[platform];
    cookies[platform] = normalizeCookieInput(typeof member === 'string' ? member : '');
  }
  return cookies;
}

export function loadTrendCookies(): TrendCookies {
  const stored = readStored(TREND_COOKIES_KEY);
  if (stored === null) return emptyTrendCookies();
  const parsed = parsedJson(stored);
  if (!parsed || !isPlainObject(parsed.value)) {
    removeStored(TREND_COOKIES_KEY);
    return emptyTrendCookies();
  }
  return normalizeTrendCookies(parsed.value);
}

export function saveTrendCookies(cookies: TrendCookies): void {
  writeStored(TREND_COOKIES_KEY, JSON.stringify(normalizeTrendCookies(cookies)));
}

export function removeTrendCookies(): void {
  removeStored(TREND_COOKIES_KEY);
}

export function countCookies(cookies: TrendCookies): number {
  return COOKIE_PLATFORMS.filter((platform) => cookies[platform].trim()).length;
}

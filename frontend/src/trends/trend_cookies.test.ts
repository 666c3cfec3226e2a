import { describe, expect, it } from 'vitest';
import { emptyTrendCookies } from '../shared/cookies/platform_cookies';
import { cookieHash, trendCookieSignature } from './trend_cookies';

describe('cookie signature', () => {
  it('hashes with djb2-xor in base 36', () => {
    expect(cookieHash('')).toBe((5381).toString(36));
    expect(cookieHash('a')).toBe(((5381 * 33) ^ 97).toString(36));
    // The product wraps at 32 bits and the result reads unsigned.
    expect(cookieHash('SUB=abcdefghijklmnop')).toMatch(/^[0-9a-z]+$/);
    expect(parseInt(cookieHash('SUB=abcdefghijklmnop'), 36)).toBeLessThan(2 ** 32);
  });

  it('ignores YouTube and trailing blanks, and changes with a private cookie', () => {
    const base = { ...emptyTrendCookies(), weibo: 'SUB=1', bilibili: 'SESSDATA=2' };
    const signature = trendCookieSignature(base);
    expect(signature).toBe(`bilibili:${cookieHash('SESSDATA=2')}|weibo:${cookieHash('SUB=1')}`);
    expect(trendCookieSignature({ ...base, youtube: 'yt=1' })).toBe(signature);
    expect(trendCookieSignature({ ...base, weibo: 'SUB=1  ' })).toBe(signature);
    expect(trendCookieSignature({ ...base, weibo: 'SUB=2' })).not.toBe(signature);
    expect(trendCookieSignature(emptyTrendCookies())).toBe('');
  });
});

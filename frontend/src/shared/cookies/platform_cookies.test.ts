// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { emptyTrendCookies, loadTrendCookies, normalizeCookieInput, normalizeTrendCookies, TREND_COOKIES_KEY } from './platform_cookies';

afterEach(() => localStorage.clear());

const editorExport = JSON.stringify([
  { domain: '.weibo.com', name: 'SUB', value: 'abc', httpOnly: true },
  { domain: '.weibo.com', name: 'SUBP', value: '0033' },
]);

describe('normalizeCookieInput', () => {
  it.each([
    { label: 'a cookie editor array, in array order', input: editorExport, want: 'SUB=abc; SUBP=0033' },
    {
      label: 'plain members without the cookie-file keys',
      input: '{"SESSDATA":"s1","domain":".bilibili.com","bili_jct":"j2","secure":true}',
      want: 'SESSDATA=s1; bili_jct=j2',
    },
    { label: 'numbers and booleans as text', input: '{"a":1.5,"b":true}', want: 'a=1.5; b=true' },
    { label: 'a "cookies" array', input: '{"cookies":[{"name":"a","value":"1"}],"data":[{"name":"b","value":"2"}]}', want: 'a=1' },
    { label: 'a "data" array when "cookies" is null', input: '{"cookies":null,"data":[{"name":"b","val":2}]}', want: 'b=2' },
    { label: 'one cookie object; its name trimmed, its value not', input: '{"name":" a ","value":" v "}', want: 'a= v ' },
    { label: 'an empty array falls through to the header rule', input: ' [] ', want: '[]' },
    { label: 'an object of objects falls through too', input: '{"a":{"b":1}}', want: '{"a":{"b":1}}' },
    {
      label: 'a Netscape file: HttpOnly lines kept, comments and a line with an empty value dropped',
      input: [
        '# Netscape HTTP Cookie File',
        '#HttpOnly_.douyin.com\tTRUE\t/\tTRUE\t0\thidden\tx',
        '.douyin.com\tTRUE\t/\tFALSE\t0\tttwid\t1%7Cabc',
        '.douyin.com\tTRUE\t/\tFALSE\t0\tempty\t',
        '.douyin.com\tTRUE\t/\tFALSE\t0\tsid\tz\r',
      ].join('\n'),
      want: 'hidden=x; ttwid=1%7Cabc; sid=z',
    },
    { label: 'a header over two lines, lower-case prefix', input: 'cookie: a=1\r\nb=2', want: 'a=1; b=2' },
    { label: 'an upper-case prefix', input: 'COOKIE:a=1', want: 'a=1' },
    { label: 'blank', input: ' \n ', want: '' },
  ])('$label', ({ input, want }) => {
    expect(normalizeCookieInput(input)).toBe(want);
  });
});

describe('stored cookies', () => {
  it('are normalised when read, keeping exactly the five platforms', () => {
    localStorage.setItem(TREND_COOKIES_KEY, JSON.stringify({ weibo: 'Cookie: a=1', other: 'x' }));
    expect(loadTrendCookies()).toEqual({ ...emptyTrendCookies(), weibo: 'a=1' });
    expect(Object.keys(normalizeTrendCookies({ youtube: 'y=1', weibo: 'w=1' }))).toEqual([
      'weibo',
      'douyin',
      'xiaohongshu',
      'bilibili',
      'youtube',
    ]);
  });

  it.each(['null', 'not json', '"text"'])('an unreadable record %s is removed', (stored) => {
    localStorage.setItem(TREND_COOKIES_KEY, stored);
    expect(loadTrendCookies()).toEqual(emptyTrendCookies());
    expect(localStorage.getItem(TREND_COOKIES_KEY)).toBeNull();
  });
});

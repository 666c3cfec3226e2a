import { describe, expect, it } from 'vitest';
import { emptyTrendCookies } from '../shared/cookies/platform_cookies';
import { cookieForVideoUrl, extractVideoLink, isBilibiliUrl, isDouyinUrl, isXiaohongshuUrl, isYouTubeUrl } from './video_links';

describe('extractVideoLink', () => {
  it.each([
    { label: 'a share sentence around a short link', text: '【标题】 https://b23.tv/AbC12 复制后打开', want: 'https://b23.tv/AbC12' },
    { label: 'a trailing full-width comma goes', text: '看看https://v.douyin.com/x/， 好吗', want: 'https://v.douyin.com/x/' },
    { label: 'a trailing full-width question mark goes', text: '看看https://v.douyin.com/x/？', want: 'https://v.douyin.com/x/' },
    { label: 'text right after the link belongs to it', text: 'https://v.douyin.com/x/，好吗', want: 'https://v.douyin.com/x/，好吗' },
    { label: 'the whole trailing run goes', text: 'https://a.example/v。！；、)]}>', want: 'https://a.example/v' },
    { label: '"）" and "】" stay', text: '（https://a.example/v）】 后面', want: 'https://a.example/v）】' },
    { label: 'the scheme in any letter case', text: '链接 HTTPS://www.bilibili.com/video/BV1', want: 'HTTPS://www.bilibili.com/video/BV1' },
    { label: 'an ideographic space ends the link', text: 'https://a.example/v\u3000更多', want: 'https://a.example/v' },
    { label: 'a quote or angle bracket ends the link', text: '"https://a.example/v"<b>', want: 'https://a.example/v' },
    { label: 'the first of two links', text: 'http://one.example/1 https://two.example/2', want: 'http://one.example/1' },
    { label: 'an ASCII comma after the link stays with it', text: 'https://b23.tv/x, 看看', want: 'https://b23.tv/x,' },
    { label: 'no link', text: '只有文字 ftp://a.example', want: '' },
    { label: 'a scheme alone', text: 'https:// 后面', want: '' },
  ])('$label', ({ text, want }) => {
    expect(extractVideoLink(text)).toBe(want);
  });
});

describe('cookieForVideoUrl', () => {
  const cookies = { weibo: 'w=1', douyin: 'd=1', xiaohongshu: 'x=1', bilibili: 'b=1', youtube: 'y=1' };

  it.each([
    ['https://www.bilibili.com/video/BV1', 'b=1'],
    ['https://b23.tv/AbC', 'b=1'],
    ['https://BILIBILI.COM/video/BV1', 'b=1'],
    ['https://v.douyin.com/x/', 'd=1'],
    ['https://www.xiaohongshu.com/explore/1', 'x=1'],
    ['http://xhslink.com/a', 'x=1'],
    ['https://www.rednote.com/explore/1', 'x=1'],
    ['https://weibo.com/tv/show/1', 'w=1'],
    ['https://m.youtube.com/watch?v=1', 'y=1'],
    ['https://youtu.be/1', 'y=1'],
    ['https://www.youtube-nocookie.com/embed/1', 'y=1'],
  ])('%s gets its platform cookie', (link, want) => {
    expect(cookieForVideoUrl(link, cookies)).toBe(want);
  });

  it.each([
    ['a host that only starts with the domain', 'https://b23.tv.evil.example/x'],
    ['a host that only ends with the letters', 'https://notbilibili.com/video/1'],
    ['the domain in the path', 'https://evil.example/www.douyin.com/video/1'],
    ['the domain in the user part', 'https://youtube.com@evil.example/watch'],
    ['the domain in the query', 'https://evil.example/?u=weibo.com'],
    ['a look-alike short host', 'https://xb23.tv/x'],
    ['an unknown site', 'https://www.example.com/v.mp4'],
    ['loopback', 'http://127.0.0.1:8080/clip.html'],
    ['not a link', 'b23.tv/x'],
    ['nothing', ''],
  ])('%s gets no cookie', (_label, link) => {
    expect(cookieForVideoUrl(link, cookies)).toBe('');
  });

  it('answers the empty text when the platform has no saved cookie', () => {
    expect(cookieForVideoUrl('https://b23.tv/x', emptyTrendCookies())).toBe('');
  });

  it('tests each platform on its own', () => {
    const tests = [isBilibiliUrl, isDouyinUrl, isXiaohongshuUrl, isYouTubeUrl];
    const links = ['https://b23.tv/x', 'https://www.douyin.com/video/1', 'https://xhslink.com/a', 'https://youtu.be/1'];
    expect(links.map((link) => tests.map((test) => test(link)))).toEqual([
      [true, false, false, false],
      [false, true, false, false],
      [false, false, true, false],
      [false, false, false, true],
    ]);
    expect(tests.map((test) => test('https://weibo.com/1'))).toEqual([false, false, false, false]);
    expect(tests.map((test) => test('not a link'))).toEqual([false, false, false, false]);
  });
});

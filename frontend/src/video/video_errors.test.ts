import { beforeAll, describe, expect, it } from 'vitest';
import { useChinese } from '../test_support/translation';
import { videoErrorMessage } from './video_errors';

const FALLBACK = '视频解析失败';

beforeAll(useChinese);

describe('videoErrorMessage', () => {
  it.each([
    {
      label: 'a Bilibili 412 gets the Bilibili hint after a blank line',
      error: new Error('tool_failed:ERROR: HTTP Error 412: Precondition Failed'),
      link: 'https://www.bilibili.com/video/BV1',
      want: /^ERROR: HTTP Error 412: Precondition Failed\n\nB站触发了风控校验。/,
    },
    {
      label: 'the same message for a Weibo link stays as it is',
      error: new Error('tool_failed:ERROR: HTTP Error 412: Precondition Failed'),
      link: 'https://weibo.com/tv/show/1',
      want: /^ERROR: HTTP Error 412: Precondition Failed$/,
    },
    {
      label: "Bilibili's pattern counts letter case",
      error: new Error('precondition failed'),
      link: 'https://b23.tv/x',
      want: /^precondition failed$/,
    },
    {
      label: "Douyin's pattern ignores letter case",
      error: new Error('FRESH COOKIES are needed'),
      link: 'https://v.douyin.com/x/',
      want: /\n\n抖音返回了风控页或空响应/,
    },
    {
      label: 'a Xiaohongshu hint names its two domains',
      error: new Error('Unable to extract initial state'),
      link: 'https://xhslink.com/a',
      want: /\n\n小红书页面可能返回了登录、验证码或风控页。客户端已支持 xiaohongshu\.com、xhslink\.com 短链/,
    },
    {
      label: 'YouTube: sign in to confirm',
      error: 'tool_failed:Sign in to confirm you are not a bot',
      link: 'https://youtu.be/1',
      want: /\n\nYouTube 受限内容需要/,
    },
    {
      label: 'a look-alike host gets no hint',
      error: new Error('HTTP Error 412'),
      link: 'https://b23.tv.evil.example/x',
      want: /^HTTP Error 412$/,
    },
    { label: 'an empty error shows the fallback', error: new Error(''), link: '', want: /^视频解析失败$/ },
  ])('$label', ({ error, link, want }) => {
    expect(videoErrorMessage(error, FALLBACK, link)).toMatch(want);
  });
});
